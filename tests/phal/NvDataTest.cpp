/*
 * Runs NvData against MemoryNvStore, whose block, CRC and write count the tests can set and
 * inspect directly. The block is a row of NUL-ended name=value entries closed by an empty entry,
 * 252 bytes long unless a test asks for another size. Tests prepare the stored bytes, build an
 * NvData on them, call it, and then compare both its answers and what reached the store. A table
 * of cases covers "res", which is an item inside the "qel_param" entry and no entry itself. The
 * last tests go past the block to a counter file below a temporary system root.
 */
#include "phal/NvData.h"
#include "support/LineCollector.h"
#include "support/MemoryNvStore.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Builds the string from the returned length and not up to a NUL, so a length that is too large
// shows up as trailing 'x' characters in the comparison. The extra byte leaves room for the NUL
// behind max characters. A negative result becomes "<error>", which keeps an unreadable block
// apart from an absent name, which gives "".
std::string get(NvData& nv, const char* name, int max = 64)
{
    std::vector<char> buffer(static_cast<size_t>(max) + 1, 'x');
    int n = nv.getNv(name, buffer.data(), max);
    return n < 0 ? "<error>" : std::string(buffer.data(), static_cast<size_t>(n));
}

TEST(NvCrc, IsZlibsCrc32)
{
    MemoryNvStore store;
    const char* check = "123456789";
    auto* bytes = reinterpret_cast<const uint8_t*>(check);
    // This is the well-known check value of CRC-32 for these nine digits, so the routine is tied
    // to the standard as well as to zlib.
    EXPECT_EQ(store.calculateCrc(0, bytes, 9), 0xCBF43926u);
    std::vector<uint8_t> block(252);
    // Since 7 is odd, i * 7 + 3 does not repeat modulo 256 within 256 steps: all 252 bytes differ
    // (3, 10, 17, ...), and a skipped or swapped byte would show.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(store.calculateCrc(0, block.data(), 252), crc32(0, block.data(), 252));
    // A seed continues a running CRC.
    uint32_t first = store.calculateCrc(0, block.data(), 100);
    EXPECT_EQ(store.calculateCrc(first, block.data() + 100, 152), crc32(0, block.data(), 252));
}

TEST(NvData, EmptyBlockReadsEveryNameAsAbsent)
{
    MemoryNvStore store;
    NvData nv(&store);
    ASSERT_TRUE(nv.isDataValid());
    // A valid block has raised this count to one by now; a block with a bad CRC leaves it at 0, as
    // a later test checks.
    EXPECT_EQ(store.m_verifies, 1);
    // The old content proves that an absent name still writes the buffer: it ends as an empty
    // string instead of keeping "junk".
    char buffer[8] = "junk";
    EXPECT_EQ(nv.getNv("serial_no", buffer, 7), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(NvData, SetWritesNameValueAndEndingEntry)
{
    MemoryNvStore store;
    NvData nv(&store);
    ASSERT_EQ(nv.setNv("rotate", "90"), 0);
    // The literal is 12 bytes: 9 characters, a NUL ending the entry, a NUL for the closing empty
    // entry, and the compiler's own NUL, which already stands for padding. The loop below takes
    // over from byte 12.
    const char expected[] = "rotate=90\0\0";
    EXPECT_EQ(std::memcmp(store.m_block.data(), expected, sizeof expected), 0);
    for (size_t i = sizeof expected; i < store.m_block.size(); ++i)
        ASSERT_EQ(store.m_block[i], 0);
    // The CRC covers the whole block with its padding, so bytes left behind the last entry would
    // count too.
    EXPECT_EQ(store.m_crc, crc32(0, store.m_block.data(), 252));
    EXPECT_EQ(get(nv, "rotate"), "90");
}

TEST(NvData, ChangedEntryMovesToTheEnd)
{
    MemoryNvStore store;
    store.load({ "rotate=90", "serial_no=123", "type=wall" });
    NvData nv(&store);
    // A change removes the old entry, closes the gap and appends the new one, so the order of
    // entries follows the last change. Setting "rotate" again while it is last leaves the order as
    // it is.
    ASSERT_EQ(nv.setNv("rotate", "180"), 0);
    EXPECT_EQ(store.entries(), "serial_no=123|type=wall|rotate=180||");
    ASSERT_EQ(nv.setNv("rotate", "270"), 0);
    EXPECT_EQ(store.entries(), "serial_no=123|type=wall|rotate=270||");
    ASSERT_EQ(nv.set("type", ""), 0) << "an empty value removes the entry";
    EXPECT_EQ(nv.commit(), 0);
    EXPECT_EQ(store.entries(), "serial_no=123|rotate=270||");
}

// Room is reckoned as if the old entry had gone. With serial_no in place 251 bytes are used and
// only 1 is left, yet its replacement may use 22. The 3 added to name and value are the equals
// sign, the NUL of the entry and the NUL of the closing entry.
TEST(NvData, OverflowKeepsTheOldEntry)
{
    // A filler entry of 229 characters takes 230 bytes and leaves 22.
    MemoryNvStore store;
    std::string filler = "f=" + std::string(227, 'x');
    store.load({ filler });
    NvData nv(&store);
    // "serial_no" and 10 characters need 9 + 10 + 3 = 22.
    EXPECT_EQ(nv.setNv("serial_no", "0123456789"), 0);
    // Taken after the successful set, so that the comparison below measures the failing call
    // alone.
    int writes = store.m_writes;
    LineCollector lines;
    EXPECT_EQ(nv.setNv("serial_no", "0123456789A"), -1) << "needs 23 > 22 once the old entry has gone";
    EXPECT_EQ(
        lines.with("NvData::set() Error: NvData overflow, \"serial_no\" not written; len[23], varSize[22]").size(), 1u);
    EXPECT_EQ(store.m_writes, writes) << "nothing is committed";
    EXPECT_EQ(get(nv, "serial_no"), "0123456789") << "the old value is kept";
    // Committing after the refusal shows that the working copy is still whole and not left with
    // the old entry half removed.
    EXPECT_EQ(nv.commit(), 0);
    EXPECT_EQ(get(nv, "f", 300).size(), 227u);
}

TEST(NvData, OverflowOfANewNameChangesNothing)
{
    MemoryNvStore store;
    store.load({ "f=" + std::string(229, 'x') }); // 232 bytes used, 20 free
    NvData nv(&store);
    EXPECT_EQ(nv.setNv("serial_no", "123456789"), -1) << "9 + 9 + 3 = 21 > 20";
    EXPECT_EQ(get(nv, "serial_no"), "");
    // An exact fit is allowed: the entry takes 9 + 1 + 8 + 1 = 19 bytes and the closing NUL the
    // last one, 232 + 20 = 252.
    EXPECT_EQ(nv.setNv("serial_no", "12345678"), 0) << "20 fits";
    EXPECT_EQ(get(nv, "serial_no"), "12345678");
}

TEST(NvData, GetCutsToMaxLength)
{
    MemoryNvStore store;
    store.load({ "serial_no=ABCDEFGH" });
    NvData nv(&store);
    char buffer[5];
    // The result is the number of characters copied, not the stored length of 8, so a caller can't
    // tell a cut value from one that fits exactly. The fifth byte takes the NUL.
    EXPECT_EQ(nv.getNv("serial_no", buffer, 4), 4);
    EXPECT_STREQ(buffer, "ABCD");
}

TEST(NvData, NameMustBeFollowedByEquals)
{
    MemoryNvStore store;
    // The longer name stands first on purpose of the search: a lookup that compared only the first
    // letters would answer "1" for "ca".
    store.load({ "calx=1", "ca=2" });
    NvData nv(&store);
    EXPECT_EQ(get(nv, "cal"), "");
    EXPECT_EQ(get(nv, "calx"), "1");
    EXPECT_EQ(get(nv, "ca"), "2");
    EXPECT_EQ(nv.setNv("a=b", "1"), -1) << "a name with '=' could never be read";
    EXPECT_EQ(nv.setNv("", "1"), -1);
}

TEST(NvData, ArgumentErrors)
{
    MemoryNvStore store;
    NvData nv(&store);
    char buffer[4];
    EXPECT_EQ(nv.getNv("a", nullptr, 3), -1);
    EXPECT_EQ(nv.getNv(nullptr, buffer, 3), -1);
    EXPECT_EQ(nv.setNv("a", nullptr), -1);
    // Through setNv an empty value is an error, whereas set takes it as the order to remove the
    // entry.
    EXPECT_EQ(nv.setNv("a", ""), -1);
    EXPECT_EQ(nv.setNv(nullptr, "1"), -1);
    EXPECT_EQ(store.m_writes, 0);
}

TEST(NvData, FailedStorageWriteIsReported)
{
    MemoryNvStore store;
    NvData nv(&store);
    // Set after NvData is built, so the block is valid and only the write fails.
    store.m_fail = true;
    EXPECT_EQ(nv.setNv("rotate", "90"), -1);
}

TEST(NvData, BadCrcMakesTheBlockInvalidUntilErased)
{
    MemoryNvStore store;
    store.load({ "rotate=90" });
    store.m_crc = 0;
    NvData nv(&store);
    EXPECT_FALSE(nv.isDataValid());
    EXPECT_EQ(store.m_verifies, 0) << "a damaged block leaves the storage untouched";
    EXPECT_EQ(get(nv, "rotate"), "<error>");
    EXPECT_EQ(nv.setNv("rotate", "0"), -1);
    EXPECT_EQ(nv.commit(), -1);
    EXPECT_EQ(store.m_writes, 0);
    // Of the calls tried here on the damaged block, erase is the one that gets through: it stores
    // zeros with a matching CRC, after which entries can be set again. The others return an error
    // and write nothing.
    EXPECT_EQ(nv.erase(), 0);
    EXPECT_TRUE(nv.isDataValid());
    EXPECT_EQ(store.m_block, std::vector<uint8_t>(252, 0));
    EXPECT_EQ(store.m_crc, crc32(0, store.m_block.data(), 252));
    EXPECT_EQ(nv.setNv("rotate", "0"), 0);
}

TEST(NvData, FailedReadLeavesItInvalid)
{
    MemoryNvStore store;
    store.m_readFails = true;
    NvData nv(&store);
    EXPECT_FALSE(nv.isDataValid());
}

TEST(NvData, NullStoreIsEmptyAndInvalid)
{
    NvData nv(nullptr);
    EXPECT_FALSE(nv.isDataValid());
    EXPECT_EQ(nv.commit(), -1);
    EXPECT_EQ(nv.erase(), -1);
    // Reading the counter without a store gives 0, the same answer as for a missing file, while
    // the calls that change something give -1.
    EXPECT_EQ(nv.getUmData(), 0);
    EXPECT_EQ(nv.setUmData(3), -1);
    EXPECT_EQ(nv.set("a", "1"), -1);
}

TEST(NvData, EntryRunningToTheEndIsNotFound)
{
    MemoryNvStore store(8);
    std::memcpy(store.m_block.data(), "ab=1234x", 8); // no NUL inside the block
    // With a matching CRC the block counts as valid, so the search itself has to stop at byte 8
    // and treat the entry without an end as absent.
    store.m_crc = store.calculateCrc(0, store.m_block.data(), 8);
    NvData nv(&store);
    ASSERT_TRUE(nv.isDataValid());
    EXPECT_EQ(get(nv, "ab"), "");
    EXPECT_EQ(nv.setNv("c", "1"), -1) << "no room";
}

TEST(NvData, ConcurrentWritersKeepTheBlockWhole)
{
    MemoryNvStore store;
    NvData nv(&store);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&nv, t] {
            std::string name = "w" + std::to_string(t);
            for (int i = 0; i < 300; ++i) {
                // Each set moves the thread's entry to the end and so shifts the entries of the
                // other threads. The read behind it is made only to overlap with their writes; its
                // result is not checked.
                nv.setNv(name.c_str(), std::to_string(i).c_str());
                char buffer[8];
                nv.getNv(name.c_str(), buffer, 7);
            }
        });
    for (std::thread& w : writers)
        w.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(get(nv, ("w" + std::to_string(t)).c_str()), "299");
    EXPECT_EQ(store.m_crc, crc32(0, store.m_block.data(), 252)) << "the stored block matches its CRC";
    // A second NvData judges the stored bytes afresh, independent of the first one's copy.
    NvData reread(&store);
    EXPECT_TRUE(reread.isDataValid());
}

// --- The parameter list "qel_param" ------------------------------------------

struct ParamCase {
    const char* name;
    // Null leaves the "qel_param" entry out altogether, which is a different case from a list
    // without a res item.
    const char* list;
    // Null makes the case read only; setResult and listAfter are then not looked at.
    const char* setTo;
    int setResult;
    const char* listAfter;
    const char* read;
};

class NvParam : public ::testing::TestWithParam<ParamCase> { };

TEST_P(NvParam, ReadsAndWritesTheResItem)
{
    const ParamCase& c = GetParam();
    MemoryNvStore store;
    if (c.list)
        store.load({ std::string("qel_param=") + c.list, "rotate=0" });
    else
        store.load({ "rotate=0" });
    NvData nv(&store);
    int writes = store.m_writes;
    if (c.setTo) {
        EXPECT_EQ(nv.setNv("res", c.setTo), c.setResult);
        EXPECT_EQ(get(nv, "qel_param", 200), c.listAfter ? c.listAfter : "");
        // One write is expected only if the list text changes. A null listAfter ends the condition
        // before strcmp, which matters for "noListFails", where both texts are null.
        EXPECT_EQ(store.m_writes, writes + (c.listAfter && std::strcmp(c.listAfter, c.list) != 0 ? 1 : 0));
    }
    EXPECT_EQ(get(nv, "res"), c.read);
    EXPECT_EQ(get(nv, "rotate"), "0");
}

// A set puts the new item first and cuts the old one out without its spaces: "a=1 res=800x480 b=2"
// leaves "a=1 " and " b=2", hence the double space in the result. A list without the item is a
// success that stores nothing. When reading, spaces after the equals sign are skipped, so "res=
// b=2" yields "b=2".
INSTANTIATE_TEST_SUITE_P(Nv, NvParam,
    ::testing::Values(ParamCase { "readsTheItem", "a=1 res=800x480 b=2", nullptr, 0, nullptr, "800x480" },
        ParamCase { "setKeepsItemsBeforeWithTheirSpace", "a=1 res=800x480 b=2", "1024x600", 0, "res=1024x600 a=1  b=2",
            "1024x600" },
        ParamCase { "setFirstItem", "res=800x480 b=2", "1024x600", 0, "res=1024x600 b=2", "1024x600" },
        ParamCase { "setLastItem", "a=1 res=800x480", "1024x600", 0, "res=1024x600 a=1 ", "1024x600" },
        ParamCase { "sameValueWritesNothing", "res=800x480", "800x480", 0, "res=800x480", "800x480" },
        ParamCase { "noItemChangesNothing", "a=1 b=2", "1024x600", 0, "a=1 b=2", "" },
        ParamCase { "noListFails", nullptr, "1024x600", -1, nullptr, "" },
        ParamCase { "spacesAfterEqualsSkipped", "res=  640x480 b=2", nullptr, 0, nullptr, "640x480" },
        ParamCase { "emptyValue", "res= b=2", nullptr, 0, nullptr, "b=2" },
        ParamCase { "wholeItemNamesOnly", "pres=5 res=800x480", nullptr, 0, nullptr, "800x480" }),
    [](const ::testing::TestParamInfo<ParamCase>& info) { return std::string(info.param.name); });

// --- The start counter --------------------------------------------------------

class UmData : public SysRootTest { };

TEST_F(UmData, MissingFileReadsZero)
{
    MemoryNvStore store;
    EXPECT_EQ(store.getUmData(), 0);
}

TEST_F(UmData, OneLittleEndianWord)
{
    MemoryNvStore store;
    NvData nv(&store);
    ASSERT_EQ(nv.setUmData(0x01020304), 0);
    EXPECT_EQ(sysroot.read("/tmp/UmData.bin"), std::string("\x04\x03\x02\x01", 4));
    // The explicit length is needed, because the string would otherwise end at the first zero
    // byte.
    sysroot.write("/tmp/UmData.bin", std::string("\x03\x00\x00\x00", 4));
    EXPECT_EQ(nv.getUmData(), 3);
    sysroot.write("/tmp/UmData.bin", std::string("\x03", 1));
    EXPECT_EQ(nv.getUmData(), 0) << "a short file is no counter";
}

TEST_F(UmData, UnwritableFileFails)
{
    MemoryNvStore store;
    // With its directory gone the file can't be created, even by a root user, whom missing write
    // permission would not stop.
    std::filesystem::remove_all(sysroot.path("/tmp"));
    EXPECT_EQ(store.setUmData(1), -1);
}

} // namespace
