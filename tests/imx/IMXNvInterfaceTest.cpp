/*
 * Follows one 256-byte settings image through its three copies: the working file, the EEPROM
 * device file and the mirror. At the start the first copy with a correct CRC wins, in that order,
 * and replaces the others. Later writes reach the working file and the mirror at once, and the
 * EEPROM only after a quiet delay. The fixture's timers move by hand, so a test can stop just
 * before and just after that delay. NvData works through a pointer to the store, so the tests
 * create the store first.
 */
#include "imx/IMXNvInterface.h"
#include "phal/NvData.h"
#include "support/TempSysRoot.h"
#include "support/TestTimers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr const char* c_eeprom = IMXNvInterface::c_eepromPath;
constexpr const char* c_working = IMXNvInterface::c_workingPath;
constexpr const char* c_mirror = IMXNvInterface::c_mirrorPath;

// A 256-byte image of the given entries with its CRC; a bad one has a wrong CRC.
std::string image(const std::vector<std::string>& entries, bool good = true)
{
    // The block starts as 252 zero bytes, and each entry overwrites as many bytes as it is long,
    // so the size stays the same. The zeros left between entries end them.
    std::string block(252, '\0');
    size_t pos = 0;
    for (const std::string& e : entries) {
        block.replace(pos, e.size(), e);
        // The extra 1 keeps one zero byte after the entry: "rotate=0" fills bytes 0 to 7 and the
        // next entry starts at 9.
        pos += e.size() + 1;
    }
    // The CRC covers all 252 bytes, including the unused zeros behind the last entry, so the
    // padding must match as well.
    uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(block.data()), 252);
    // One flipped bit is enough for a certain mismatch, while the entries stay readable. A copy
    // that is used without the check would therefore show its content.
    if (!good)
        crc ^= 1;
    // The CRC is appended with its lowest byte first: 0x11223344 is stored as 44 33 22 11, which
    // brings the block to 256 bytes.
    for (int i = 0; i < 4; ++i)
        block += static_cast<char>(crc >> (8 * i));
    return block;
}

// Keeps a failed read apart from an empty value: a negative result gives "<error>", while a name
// that is not in the block has length 0 and gives an empty text.
std::string getNv(NvData& nv, const char* name)
{
    char buffer[65];
    int n = nv.getNv(name, buffer, 64);
    return n < 0 ? "<error>" : std::string(buffer, static_cast<size_t>(n));
}

// Every test runs under its own system root with timers of its own.
class ImxNv : public SysRootTest {
protected:
    void SetUp() override
    {
        // Only the folders are created. The files stay missing until a test writes them, which the
        // cases with a missing copy depend on.
        for (const char* path : { c_eeprom, c_working, c_mirror })
            std::filesystem::create_directories(std::filesystem::path(sysroot.path(path)).parent_path());
    }
    void advance(uint64_t ms) { m_timers.advance(ms); }
    TimerManager& timers() { return m_timers.manager(); }

    TestTimers m_timers;
};

// --- Start: the good and bad copies ------------------------------------------

enum class Copy { Good, Bad, Missing };

const char* copyName(Copy c)
{
    return c == Copy::Good ? "Good" : c == Copy::Bad ? "Bad" : "Missing";
}

// GoogleTest finds this function by its name and the argument's namespace, so it has to stay
// beside Copy. Failure messages then show "Good" instead of raw bytes.
void PrintTo(Copy c, std::ostream* os)
{
    *os << copyName(c);
}

class ImxNvStart : public ImxNv, public ::testing::WithParamInterface<std::tuple<Copy, Copy, Copy>> { };

// Runs for all 27 combinations of three copies in three states.
TEST_P(ImxNvStart, FirstGoodCopyWinsAndNoGoodCopyIsLost)
{
    auto [working, eeprom, mirror] = GetParam();
    const std::string a = image({ "serial_no=WORKING" });
    const std::string b = image({ "serial_no=EEPROM" });
    const std::string c = image({ "serial_no=MIRROR" });
    auto place = [&](const char* path, Copy copy, const std::string& content) {
        // A bad copy carries its own serial number, BROKEN, so a start that accepted it would show
        // up in the value read back.
        if (copy != Copy::Missing)
            sysroot.write(path, copy == Copy::Good ? content : image({ "serial_no=BROKEN" }, false));
    };
    place(c_working, working, a);
    place(c_eeprom, eeprom, b);
    place(c_mirror, mirror, c);

    // The same order as the start must follow. With a bad working copy, a good EEPROM and a good
    // mirror, the EEPROM's image is expected in all three places. With no good copy at all, an
    // empty image with a correct CRC is expected.
    std::string expected = working == Copy::Good ? a : eeprom == Copy::Good ? b : mirror == Copy::Good ? c : image({});
    auto store = std::make_unique<IMXNvInterface>(timers());
    NvData nv(store.get());
    ASSERT_TRUE(nv.isDataValid());
    EXPECT_EQ(sysroot.read(c_working), expected);
    EXPECT_EQ(sysroot.read(c_mirror), expected) << "the mirror follows the block";
    EXPECT_EQ(getNv(nv, "serial_no"),
        expected == a       ? "WORKING"
            : expected == b ? "EEPROM"
            : expected == c ? "MIRROR"
                            : "");
    // Until the delay has passed, the EEPROM may still hold its old content, so it is checked only
    // now.
    advance(IMXNvInterface::c_eepromDelayMs);
    if (eeprom == Copy::Missing)
        EXPECT_FALSE(sysroot.exists(c_eeprom)) << "the EEPROM device file is never created";
    else
        EXPECT_EQ(sysroot.read(c_eeprom), expected) << "a lagging or damaged EEPROM catches up";
}

INSTANTIATE_TEST_SUITE_P(Imx, ImxNvStart,
    ::testing::Combine(::testing::Values(Copy::Good, Copy::Bad, Copy::Missing),
        ::testing::Values(Copy::Good, Copy::Bad, Copy::Missing),
        ::testing::Values(Copy::Good, Copy::Bad, Copy::Missing)),
    [](const auto& info) {
        return std::string("Working") + copyName(std::get<0>(info.param)) + "Eeprom" + copyName(std::get<1>(info.param))
            + "Mirror" + copyName(std::get<2>(info.param));
    });

TEST_F(ImxNv, ShortWorkingCopyIsBad)
{
    // Only 200 of the 256 bytes are there, so the CRC at the end is missing. Building the store
    // does not repair the file: validateCRC() still returns 0 before NvData loads the block and
    // falls back to the EEPROM.
    sysroot.write(c_working, image({ "serial_no=WORKING" }).substr(0, 200));
    sysroot.write(c_eeprom, image({ "serial_no=EEPROM" }));
    IMXNvInterface store(timers());
    EXPECT_EQ(store.validateCRC(sysroot.path(c_working)), 0);
    NvData nv(&store);
    EXPECT_EQ(getNv(nv, "serial_no"), "EEPROM");
}

// --- Writes ----------------------------------------------------------------------

class ImxNvWrites : public ImxNv {
protected:
    void SetUp() override
    {
        // The base class has to run first, because it creates the folders these files are written
        // to.
        ImxNv::SetUp();
        for (const char* path : { c_working, c_eeprom, c_mirror })
            sysroot.write(path, m_start);
    }
    const std::string m_start = image({ "rotate=0" });
};

TEST_F(ImxNvWrites, OneEepromWriteTwoSecondsAfterTheLastOfABurst)
{
    // The writes happen at 0, 500 and 2000 ms, and each one restarts the delay. The EEPROM write
    // is therefore due at 4000 ms: at 3999 the old image must still be there.
    IMXNvInterface store(timers());
    NvData nv(&store);
    ASSERT_EQ(nv.setNv("rotate", "90"), 0);
    EXPECT_EQ(sysroot.read(c_working), image({ "rotate=90" })) << "the working copy is written at once";
    EXPECT_EQ(sysroot.read(c_mirror), image({ "rotate=90" })) << "and so is the mirror";
    advance(500);
    ASSERT_EQ(nv.setNv("serial_no", "12345"), 0);
    advance(1500);
    ASSERT_EQ(nv.setNv("rotate", "180"), 0);
    // A changed entry moves to the end of the block, so rotate now follows serial_no although it
    // was there first.
    const std::string last = image({ "serial_no=12345", "rotate=180" });
    advance(1999);
    EXPECT_EQ(sysroot.read(c_eeprom), m_start) << "nothing before 2 s of quiet";
    advance(1);
    EXPECT_EQ(sysroot.read(c_eeprom), last);
    // The marker replaces the finished image, so a second write within the next minute would be
    // noticed even if it wrote the same bytes.
    sysroot.write(c_eeprom, "marker");
    advance(60000);
    EXPECT_EQ(sysroot.read(c_eeprom), "marker") << "one write per burst";
}

TEST_F(ImxNvWrites, PendingEepromWriteIsDoneAtTheEnd)
{
    {
        // The inner block destroys the store while its write is still waiting. No time is
        // advanced, so the image in the EEPROM can only come from the destructor.
        IMXNvInterface store(timers());
        NvData nv(&store);
        ASSERT_EQ(nv.setNv("rotate", "270"), 0);
    }
    EXPECT_EQ(sysroot.read(c_eeprom), image({ "rotate=270" }));
}

TEST_F(ImxNvWrites, FailedMirrorWriteIsReported)
{
    IMXNvInterface store(timers());
    NvData nv(&store);
    // A folder that is not empty in the mirror's place: no rename replaces
    // it, not even one made as root.
    const std::filesystem::path mirror = sysroot.path(c_mirror);
    std::filesystem::remove(mirror);
    std::filesystem::create_directories(mirror);
    sysroot.write(std::string(c_mirror) + "/kept", "kept");
    EXPECT_EQ(nv.setNv("rotate", "90"), -1);
    EXPECT_EQ(sysroot.read(std::string(c_mirror) + "/kept"), "kept");
    // Nor is the temporary file of the write left beside it.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mirror.parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { mirror.filename().string() });
}

TEST_F(ImxNvWrites, DamagedMirrorIsNeverBurnedIntoTheEeprom)
{
    IMXNvInterface store(timers());
    NvData nv(&store);
    ASSERT_EQ(nv.setNv("rotate", "90"), 0);
    // The mirror is damaged between the write and the end of the delay. Its CRC therefore has to
    // be checked when the delay ends, not when the write was requested.
    sysroot.write(c_mirror, image({ "rotate=90" }, false));
    advance(IMXNvInterface::c_eepromDelayMs);
    EXPECT_EQ(sysroot.read(c_eeprom), m_start);
}

TEST_F(ImxNvWrites, RecoverCopiesAGoodMirrorOnly)
{
    IMXNvInterface store(timers());
    // Recovery runs from the mirror to the working copy and then, after the usual delay, to the
    // EEPROM. A mirror that is damaged or missing gives -1 and leaves the working copy as it was.
    sysroot.write(c_mirror, image({ "rotate=90" }));
    EXPECT_EQ(store.recoverNv(), 0);
    EXPECT_EQ(sysroot.read(c_working), image({ "rotate=90" }));
    advance(IMXNvInterface::c_eepromDelayMs);
    EXPECT_EQ(sysroot.read(c_eeprom), image({ "rotate=90" }));
    sysroot.write(c_mirror, image({ "rotate=180" }, false));
    EXPECT_EQ(store.recoverNv(), -1);
    EXPECT_EQ(sysroot.read(c_working), image({ "rotate=90" }));
    std::filesystem::remove(sysroot.path(c_mirror));
    EXPECT_EQ(store.recoverNv(), -1);
}

TEST_F(ImxNvWrites, VerifyBringsTheMirrorUpToDate)
{
    IMXNvInterface store(timers());
    // Verification goes the other way from recovery: the working copy is the source and the mirror
    // is overwritten. A mirror that is missing altogether is reported with -1.
    sysroot.write(c_mirror, "stale");
    EXPECT_EQ(store.verifyNv(), 0);
    EXPECT_EQ(sysroot.read(c_mirror), m_start);
    std::filesystem::remove(sysroot.path(c_mirror));
    EXPECT_EQ(store.verifyNv(), -1);
}

TEST_F(ImxNvWrites, ReadsOutsideTheImageFail)
{
    IMXNvInterface store(timers());
    uint8_t buffer[8];
    // Offset 250 plus 8 bytes ends at 258, beyond the 256 of the image. The whole read is refused,
    // not shortened to the six bytes that exist.
    EXPECT_EQ(store.eepromRead(250, buffer, 8), -3);
    EXPECT_EQ(store.eepromRead(-1, buffer, 1), -3);
    EXPECT_EQ(store.eepromRead(0, buffer, 8), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "rotate=0");
}

TEST_F(ImxNv, UnopenableWorkingCopyLeavesTheBlockInvalid)
{
    // A folder in the file's place cannot be opened for writing, not even by root, so the test
    // does not depend on the user it runs as.
    std::filesystem::create_directories(sysroot.path(c_working));
    IMXNvInterface store(timers());
    NvData nv(&store);
    EXPECT_FALSE(nv.isDataValid());
    const uint8_t bytes[4] = {};
    EXPECT_EQ(store.eepromWrite(0, bytes, 4), -1);
}

} // namespace
