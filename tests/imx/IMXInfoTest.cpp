/*
 * Checks how board description files under a temporary system root become a board type, ids,
 * descriptions and versioned records. The fixture writes a complete set of files, and a test
 * changes or removes some of them before it builds an IMXInfo. Construction already reads the
 * board files, but the record tables exist only after init(), and refresh() fills them again from
 * the current files. Two tests need no fixture: one covers the table of board names, the other the
 * parsers for version files.
 */
#include "imx/IMXInfo.h"
#include "imx/IMXBoardTable.h"
#include "phal/NvData.h"
#include "support/FakePhal.h"
#include "support/LineCollector.h"
#include "support/MemoryNvStore.h"
#include "support/TempSysRoot.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

// Building a std::string from a null pointer is undefined, so null becomes a visible text. A
// missing value then fails a comparison with a readable message instead of a crash.
std::string str(const char* s)
{
    return s ? s : "(null)";
}

// A board described under the system root as the kernel does it.
class ImxInfo : public SysRootTest {
protected:
    void SetUp() override
    {
        sysroot.write("/proc/qel_board_id/name", "ZT-10\n");
        sysroot.write("/proc/qel_board_id/hwid", "1a2b\n");
        // Object 5 gets no file, so one object always lacks its description. A line holds a
        // hexadecimal id, a short name and the long text: object 4 gets "104 obj4   Object number
        // 4", which must come back as 0x104 and "Object number 4".
        for (int i = 0; i < IMXInfo::c_objectCount; ++i)
            if (i != 5)
                sysroot.write("/proc/qel_board_id/0/" + std::to_string(i) + "/desc",
                    "10" + std::to_string(i) + " obj" + std::to_string(i) + "   Object number " + std::to_string(i)
                        + "\n");
        sysroot.write("/proc/version", "Linux version 2.6.35-imx_2.3.0 (build@host) (gcc 4.4) #1 PREEMPT\n");
        sysroot.write("/.version", "NAME=\"root\"\nVERSION=\"3.1.4\"\n");
        sysroot.write("/etc/issue", "Panel OS 4.5.6 \\n\n");
        sysroot.write("/proc/qel_uboot", "U-Boot-2009.08 (Jan 01 2012)\n");
        m_phal.m_nv = &m_nv;
    }

    // The order of these members matters: m_nv is given the address of m_store when it is
    // constructed, so the store has to be declared first and is destroyed last.
    MemoryNvStore m_store;
    NvData m_nv { &m_store };
    FakePhal m_phal;
    TestHost m_host;
};

TEST(ImxBoardTable, SeventeenDistinctNames)
{
    std::set<std::string> names;
    for (int type = 0; type < IMXBoardTable::c_count; ++type) {
        ASSERT_NE(IMXBoardTable::name(type), nullptr);
        names.insert(IMXBoardTable::name(type));
        // The way back from name to number also catches a repeated name, because the lookup can
        // return only one of the two numbers.
        EXPECT_EQ(IMXBoardTable::typeOf(IMXBoardTable::name(type)), type);
    }
    EXPECT_EQ(names.size(), 17u);
    EXPECT_EQ(IMXBoardTable::name(17), nullptr);
    EXPECT_EQ(IMXBoardTable::typeOf("zt-10"), IMXBoardTable::c_unknown) << "exact match only";
    EXPECT_EQ(IMXBoardTable::typeOf(nullptr), IMXBoardTable::c_unknown);
}

TEST_F(ImxInfo, BoardFilesGiveTypeHardwareIdAndObjects)
{
    // The collector has to exist before the IMXInfo, since the lines it looks for are logged
    // during construction.
    LineCollector lines;
    IMXInfo info(&m_phal);
    EXPECT_EQ(lines.with("No info defined for  object 5").size(), 1u);
    EXPECT_EQ(lines.with("Board type is ZT-10(c)").size(), 1u);
    EXPECT_EQ(info.getBoardTypeValue(), IMXBoardTable::typeOf("ZT-10"));
    EXPECT_EQ(info.getBoardName(), "ZT-10");
    // The file holds "1a2b" without a prefix, so the value must be parsed as hexadecimal.
    EXPECT_EQ(info.getHardwareIdOf(0, 3), 0x1a2b);
    EXPECT_EQ(info.getFirmwareIdOf(0, 4), 0x104);
    EXPECT_EQ(str(info.getDescriptionOf(0, 4)), "Object number 4");
    EXPECT_EQ(str(info.getDescriptionOf(0, 0)), "Object number 0i") << "object 0 gets its 'i'";
    EXPECT_EQ(info.getFirmwareIdOf(0, 5), 0xFFFF) << "no description file";
    EXPECT_EQ(info.getDescriptionOf(0, 5), nullptr);
    EXPECT_EQ(info.getObjectIdOf(0, 7), 7);
    EXPECT_EQ(info.getParentIdOf(7), 0);
}

TEST_F(ImxInfo, LongDescriptionsKeepSixtyFourCharacters)
{
    // The text is 100 characters long and 64 of them must remain. The id "ff" in front of it must
    // still be read as 255, so the cut applies to the description alone.
    sysroot.write("/proc/qel_board_id/0/3/desc", "ff short " + std::string(100, 'd') + "\n");
    IMXInfo info(&m_phal);
    EXPECT_EQ(str(info.getDescriptionOf(0, 3)), std::string(64, 'd'));
    EXPECT_EQ(info.getFirmwareIdOf(0, 3), 0xff);
}

TEST_F(ImxInfo, UnknownBoardIsReadAgainUntilKnown)
{
    sysroot.write("/proc/qel_board_id/name", "NoSuchBoard\n");
    IMXInfo info(&m_phal);
    EXPECT_EQ(info.getBoardTypeValue(), IMXBoardTable::c_unknown);
    {
        // The collector starts after construction, so it sees just the three repeated queries and
        // not the lines of the first read.
        LineCollector lines;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(info.getBoardType(), IMXBoardTable::c_unknown);
        EXPECT_TRUE(lines.lines().empty()) << "asking again for a board no table names logs nothing";
    }
    // While the type is unknown, getBoardType() goes back to the file, so the new name is picked
    // up. The first known name ends that, which is why the later ZT-05 has no effect.
    sysroot.write("/proc/qel_board_id/name", "ZP-W13\n");
    EXPECT_EQ(info.getBoardType(), IMXBoardTable::typeOf("ZP-W13"));
    sysroot.write("/proc/qel_board_id/name", "ZT-05\n");
    EXPECT_EQ(info.getBoardType(), IMXBoardTable::typeOf("ZP-W13")) << "a known type is kept";
}

TEST_F(ImxInfo, MissingBoardFilesLeaveDefaults)
{
    // The files go before the IMXInfo is built, so nothing was read from them. The defaults
    // differ: a missing hardware id is 0, a missing firmware id is 0xFFFF.
    std::filesystem::remove_all(sysroot.path("/proc/qel_board_id"));
    IMXInfo info(&m_phal);
    EXPECT_EQ(info.getBoardTypeValue(), IMXBoardTable::c_unknown);
    EXPECT_EQ(info.getHardwareIdOf(0, 0), 0);
    EXPECT_EQ(info.getFirmwareIdOf(0, 0), 0xFFFF);
}

TEST_F(ImxInfo, RecordsCarryTheirVersions)
{
    // The serial number and the identity text have to be in place before init(), which copies them
    // into the records.
    ASSERT_EQ(m_nv.setNv("serial_no", "ABC"), 0);
    m_phal.m_taveloS = false;
    m_phal.setIdentityString("v1.2.3");
    IMXInfo info(&m_phal);
    info.init();

    struct Row {
        int index;
        const char* version;
        const char* serial;
    };
    // The versions come from different sources: record 2 from /proc/version, 3 from /.version, 4
    // from the first word of /proc/qel_uboot, 6 from /etc/issue and 7 from the platform's identity
    // string. Only record 0 carries the board's serial number; the others hold a padded "N/A".
    const Row rows[] = { { 0, "v2.108.49", "ABC" }, { 2, "2.6.35-imx_2.3.0", "N/A             " },
        { 3, "3.1.4", "N/A             " }, { 4, "U-Boot-2009.08", "N/A             " },
        { 6, "4.5.6", "N/A             " }, { 7, "v1.2.3", "N/A             " }, { 9, "N/A", "N/A             " } };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(info.getPresent(r.index, 0), 1);
        EXPECT_EQ(str(info.getVersion(r.index, 0)), r.version);
        EXPECT_EQ(str(info.getSerialNumber(r.index, 0)), r.serial);
        EXPECT_EQ(info.getObjectId(r.index, 0), static_cast<uint32_t>(r.index));
        EXPECT_EQ(info.getParentId(r.index, 0), 0u);
        EXPECT_EQ(info.getManufacturerId(r.index, 0), 1u);
        EXPECT_EQ(info.getDeviceId(r.index, 0), 0x1a2bu);
        EXPECT_EQ(str(info.getManufacturer(r.index, 0)), "QEL LLC");
    }
    EXPECT_EQ(info.getFirmwareId(4, 0), 0x104u);
    EXPECT_EQ(str(info.getDeviceName(4, 0)), "Object number 4");
    EXPECT_EQ(str(info.getMainDeviceName()), "Object number 0i");
    EXPECT_EQ(str(info.getDeviceName(9, 0)), "PLZ-MP(L)");
    EXPECT_EQ(info.getEntry(0, 0)->serialNumber->size(), 17u) << "a short serial still takes 17 bytes";
    EXPECT_EQ(m_host.serial(), "ABC") << "the settings learn the serial number";

    EXPECT_EQ(info.getPresent(1, 0), 0) << "record 1 is filled and then cleared";
    // Clearing the record leaves its version text readable, so a version that is not null does not
    // prove that a record is present. Callers have to ask getPresent() or isPresent().
    EXPECT_EQ(str(info.getVersion(1, 0)), "v2.108.49");
    // These records were never filled. They show the reset state: not present, an object id with
    // all bits set and a null version, where record 1 still has its text.
    for (int index : { 5, 8, 10, 11, 12, 20 }) {
        SCOPED_TRACE(index);
        EXPECT_EQ(info.getPresent(index, 0), 0);
        EXPECT_EQ(info.getObjectId(index, 0), 0xFFFFFFFFu);
        EXPECT_EQ(info.getVersion(index, 0), nullptr);
    }
}

TEST_F(ImxInfo, EmptySerialNumberReportsZeros)
{
    // No serial number was stored in this test, so the record shows sixteen zeros instead of an
    // empty text.
    IMXInfo info(&m_phal);
    info.init();
    EXPECT_EQ(str(info.getSerialNumber(0, 0)), "0000000000000000");
}

TEST_F(ImxInfo, IdentityRecordOnlyWithoutSensorBoard)
{
    // The counterpart of the record test above, where this flag is false and record 7 is present
    // with the identity string.
    m_phal.m_taveloS = true;
    IMXInfo info(&m_phal);
    info.init();
    EXPECT_EQ(info.getPresent(7, 0), 0);
}

TEST_F(ImxInfo, VersionFallbacks)
{
    // Record 3 tries /.version first, then /etc/issue, then settles for "None". Here the first
    // source exists but is empty, so 4.5.6 from the second is expected until that file is removed
    // too.
    sysroot.write("/.version", "VERSION=\"\"\n");
    std::filesystem::remove(sysroot.path("/proc/version"));
    std::filesystem::remove(sysroot.path("/proc/qel_uboot"));
    IMXInfo info(&m_phal);
    info.init();
    EXPECT_EQ(str(info.getVersion(3, 0)), "4.5.6") << "an empty quoted version falls back to /etc/issue";
    EXPECT_EQ(str(info.getVersion(2, 0)), "None");
    EXPECT_EQ(str(info.getVersion(4, 0)), "None");
    std::filesystem::remove(sysroot.path("/etc/issue"));
    // The records keep the texts they were filled with, so the removed file shows only after a
    // refresh. Record 6 reads the same file and loses its version as well.
    info.refresh();
    EXPECT_EQ(str(info.getVersion(3, 0)), "None");
    EXPECT_EQ(str(info.getVersion(6, 0)), "None");
}

TEST_F(ImxInfo, VideoBoxCardNamesRecordNine)
{
    m_host.m_card = true;
    // The card reports no "type" at first, so record 9 falls back to the plain name PLZ-MP.
    // Without a card the name is PLZ-MP(L), and once a type is reported, that type is the name.
    m_host.m_cardProperties = { { "version", "1.0.7" }, { "serialNo", "SN-77" } };
    IMXInfo info(&m_phal);
    info.init();
    EXPECT_EQ(str(info.getDeviceName(9, 0)), "PLZ-MP");
    EXPECT_EQ(str(info.getVersion(9, 0)), "1.0.7");
    EXPECT_EQ(str(info.getSerialNumber(9, 0)), "SN-77");
    m_host.m_cardProperties["type"] = "PLZ-MX2";
    info.refresh();
    EXPECT_EQ(str(info.getDeviceName(9, 0)), "PLZ-MX2");
}

TEST_F(ImxInfo, EntriesByIndexAndExtraTable)
{
    IMXInfo info(&m_phal);
    EXPECT_EQ(info.getEntry(0, 0), nullptr) << "no tables before init";
    info.init();
    // Indexes 0 to 20 are valid in the main table, so 20 and 21 test both sides of its upper
    // limit.
    EXPECT_NE(info.getEntry(20, 0), nullptr);
    EXPECT_EQ(info.getEntry(21, 0), nullptr);
    EXPECT_EQ(info.getEntry(-1, 0), nullptr);
    // Index 99 selects the extra table, and there the second argument picks the entry. Entry 3
    // exists though it is not present, while 17 and -1 lie outside and give null.
    ASSERT_NE(info.getEntry(99, 3), nullptr);
    EXPECT_EQ(info.getEntry(99, 3)->present, 0);
    EXPECT_EQ(info.getEntry(99, 17), nullptr);
    EXPECT_EQ(info.getEntry(99, -1), nullptr);
    EXPECT_EQ(info.getPresent(99, 3), 0);
    EXPECT_EQ(info.getObjectId(99, 3), 0xFFFFFFFFu) << "a reset record";
    EXPECT_EQ(info.getSerialNumber(50, 0), nullptr) << "no radio, no radio record";
    EXPECT_STREQ(info.getPlaceholderModelName(), "QEL??? ");
}

TEST_F(ImxInfo, MeshRadioRecordOnlyWithARadioAndItsVersionReplaced)
{
    IMXInfo plain(&m_phal);
    plain.init();
    EXPECT_EQ(plain.getEntry(PHALInfo::c_meshRadioIndex, 0), nullptr);
    EXPECT_FALSE(plain.setVersion(PHALInfo::c_meshRadioIndex, 0, "ZB 1"));

    // The radio flag is set before a second IMXInfo is built, so the first one stays an example of
    // a board without a radio, on which setVersion() must refuse.
    m_phal.m_zigbee = true;
    IMXInfo info(&m_phal);
    info.init();
    ASSERT_TRUE(info.isPresent(PHALInfo::c_meshRadioIndex, 0));
    EXPECT_EQ(info.getObjectId(PHALInfo::c_meshRadioIndex, 0), 50u);
    EXPECT_EQ(info.getDeviceId(PHALInfo::c_meshRadioIndex, 0), 0x1a2bu) << "the board's: 0 would mean offline";
    EXPECT_STREQ(info.getDeviceName(PHALInfo::c_meshRadioIndex, 0), PHALInfo::c_meshRadioName);
    EXPECT_STREQ(info.getVersion(PHALInfo::c_meshRadioIndex, 0), "") << "unknown until the radio reports it";
    EXPECT_TRUE(info.setVersion(PHALInfo::c_meshRadioIndex, 0, "ZB 2.4.1"));
    info.refresh();
    EXPECT_STREQ(info.getVersion(PHALInfo::c_meshRadioIndex, 0), "ZB 2.4.1") << "a refresh keeps the radio's version";
    // The record still holds a version text from being filled, yet setVersion() refuses it,
    // because presence decides.
    EXPECT_FALSE(info.setVersion(1, 0, "x")) << "record 1 is not present";
}

TEST(ImxVersionText, KernelVersionRunsOverVersionCharacters)
{
    TempSysRoot sysroot;
    // The version ends at the first character that cannot belong to one, here the space after
    // 2.6.35. A text without a dot has no version and gives "None".
    sysroot.write("/proc/version", "Linux version 2.6.35 more text\n");
    EXPECT_EQ(PHALInfo::kernelVersionOf("/proc/version"), "2.6.35");
    sysroot.write("/proc/version", "no dot at all\n");
    EXPECT_EQ(PHALInfo::kernelVersionOf("/proc/version"), "None");
    sysroot.write("/v", "VERSION=\"7.8\n");
    EXPECT_EQ(PHALInfo::versionFileVersionOf("/v", "/none"), "7.8") << "an open quote runs to the end of the line";
}

} // namespace
