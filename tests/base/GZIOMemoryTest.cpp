#include "base/GZIOMemory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using ::testing::HasSubstr;

const char c_ten[] = "0123456789";

class GZIOMemoryTen : public ::testing::Test {
protected:
    GZIOMemory device { c_ten, 10 };
    void SetUp() override { ASSERT_TRUE(device.open(GZIODevice::c_ModeRead)); }
};

TEST_F(GZIOMemoryTen, BlocksThenEnd)
{
    EXPECT_STREQ(device.name(), "memBuffer");
    EXPECT_EQ(device.size(), 10);
    char buffer[8];
    EXPECT_EQ(device.readBlock(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_FALSE(device.atEnd());
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(device.readBlock(buffer, 8), 6);
    EXPECT_EQ(std::string(buffer, 8), std::string("456789\0\0", 8)) << "the rest of the buffer is zeroed";
    EXPECT_TRUE(device.atEnd());
    EXPECT_EQ(device.readBlock(buffer, 8), 0);
    EXPECT_EQ(device.at(), 10);
}

TEST_F(GZIOMemoryTen, SeekWithinTheData)
{
    EXPECT_TRUE(device.at(9));
    EXPECT_EQ(device.getch(), '9');
    EXPECT_FALSE(device.at(10));
    EXPECT_FALSE(device.at(-1));
    EXPECT_EQ(device.at(), 10);
    EXPECT_TRUE(device.at(0));
    EXPECT_EQ(device.getch(), '0');
}

TEST_F(GZIOMemoryTen, UngetchStoresTheByteAndMovesBack)
{
    int c = device.getch();
    EXPECT_EQ(device.ungetch(c), c);
    EXPECT_EQ(device.getch(), '0');
    EXPECT_EQ(device.getch(), '1');
    EXPECT_EQ(device.ungetch('A'), 'A');
    EXPECT_EQ(device.getch(), 'A');
    ASSERT_TRUE(device.at(0));
    EXPECT_EQ(device.ungetch('B'), 'B');
    EXPECT_EQ(device.at(), 0);
    EXPECT_EQ(device.getch(), 'B');
}

TEST_F(GZIOMemoryTen, GetchAndPutchAtTheEnd)
{
    ASSERT_TRUE(device.at(9));
    EXPECT_EQ(device.getch(), '9');
    EXPECT_EQ(device.getch(), -1) << "the end must differ from a zero byte";
    EXPECT_EQ(device.putch('z'), -1);
    EXPECT_EQ(device.size(), 10);
}

TEST_F(GZIOMemoryTen, WritesOverwriteWithoutGrowing)
{
    ASSERT_TRUE(device.at(7));
    EXPECT_EQ(device.writeBlock("abcdef", 6), 3);
    EXPECT_EQ(device.writeBlock("x", 1), 0);
    ASSERT_TRUE(device.at(0));
    EXPECT_EQ(device.putch('P'), 'P');
    ASSERT_TRUE(device.at(0));
    char buffer[11];
    EXPECT_EQ(device.readBlock(buffer, 10), 10);
    EXPECT_EQ(std::string(buffer, 10), "P123456abc");
    EXPECT_STREQ(c_ten, "0123456789") << "the device works on its own copy";
}

TEST(GZIOMemory, ReadLine)
{
    const char text[] = "one\ntwo three\nlast";
    GZIOMemory device(text, int(std::strlen(text)));
    char line[8];
    EXPECT_EQ(device.readLine(line, sizeof line), 4);
    EXPECT_STREQ(line, "one\n");
    EXPECT_EQ(device.readLine(line, sizeof line), 7);
    EXPECT_STREQ(line, "two thr");
    EXPECT_EQ(device.readLine(line, sizeof line), 3);
    EXPECT_STREQ(line, "ee\n");
    EXPECT_EQ(device.readLine(line, sizeof line), 4);
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(device.readLine(line, sizeof line), 0);
    EXPECT_STREQ(line, "");
}

TEST(GZIOMemory, EmptyBufferLogsAndDoesNotOpen)
{
    ::testing::internal::CaptureStderr();
    GZIOMemory device(c_ten, 0);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr(",0): buffer size is 0"));
    EXPECT_THAT(log, HasSubstr(",0): failed to alloc buffer"));
    EXPECT_FALSE(device.open(GZIODevice::c_ModeRead));
    char buffer[4];
    EXPECT_EQ(device.readBlock(buffer, 4), 0);
    EXPECT_EQ(device.getch(), -1);
    EXPECT_EQ(device.ungetch('a'), -1);
    EXPECT_TRUE(device.atEnd());
}

TEST(GZIOMemory, ReadsAsTheFileDeviceDoes)
{
    // The XML readers' loop works unchanged on memory.
    std::string doc = "<?xml version=\"1.0\"?>\n<root>" + std::string(2000, 'x') + "</root>\n";
    GZIOMemory device(doc.data(), int(doc.size()));
    ASSERT_TRUE(device.open(GZIODevice::c_ModeRead));
    std::string got;
    char buffer[512];
    int n;
    while ((n = device.readBlock(buffer, sizeof buffer)) > 0)
        got.append(buffer, size_t(n));
    EXPECT_EQ(got, doc);
}

} // namespace
