#include "base/GZIODevice.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

namespace {

const std::string c_plainFile = ZEV_TEST_DATA "/project.xml";
const std::string c_gzipFile = ZEV_TEST_DATA "/project.xml.gz";

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The readers' loop: blocks of 512 until readBlock returns 0 or less.
std::string readAll(GZIODevice& device, int* last = nullptr)
{
    std::string bytes;
    char buffer[512];
    int n;
    while ((n = device.readBlock(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, size_t(n));
    if (last)
        *last = n;
    return bytes;
}

struct Fixture {
    const char* name;
    const std::string* path;
};

class GZIODeviceRead : public ::testing::TestWithParam<Fixture> {
protected:
    GZIODevice device { GetParam().path->c_str() };
    void SetUp() override { ASSERT_TRUE(device.open(GZIODevice::c_ModeRead)); }
};

TEST_P(GZIODeviceRead, BlocksGiveThePlainBytes)
{
    EXPECT_EQ(device.size(), 0);
    int last = 1;
    std::string bytes = readAll(device, &last);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(bytes, fileBytes(c_plainFile));
    EXPECT_TRUE(device.atEnd());
    EXPECT_EQ(device.at(), int(bytes.size()));
    device.close();
    device.close();
}

TEST_P(GZIODeviceRead, LinesAndBytes)
{
    std::string plain = fileBytes(c_plainFile);
    std::string firstLine = plain.substr(0, plain.find('\n') + 1);
    char line[256];
    EXPECT_EQ(device.readLine(line, sizeof line), int(firstLine.size()));
    EXPECT_EQ(std::string(line), firstLine);
    // A line longer than the buffer comes in pieces of length - 1.
    EXPECT_EQ(device.readLine(line, 4), 3);
    EXPECT_STREQ(line, "<ro");
    EXPECT_EQ(device.getch(), 'o');
    EXPECT_EQ(device.getch(), 't');
    EXPECT_EQ(device.ungetch('X'), 'X');
    EXPECT_EQ(device.getch(), 't') << "ungetch moves back without changing the content";
    EXPECT_EQ(device.at(), int(firstLine.size()) + 5);
}

TEST_P(GZIODeviceRead, SeekFromTheStart)
{
    std::string plain = fileBytes(c_plainFile);
    ASSERT_TRUE(device.at(1000));
    EXPECT_EQ(device.getch(), (unsigned char)plain[1000]);
    ASSERT_TRUE(device.at(10));
    EXPECT_EQ(device.getch(), (unsigned char)plain[10]);
    EXPECT_FALSE(device.at(-1));
}

TEST_P(GZIODeviceRead, EndOfFile)
{
    readAll(device);
    char line[16];
    EXPECT_EQ(device.readLine(line, sizeof line), -1);
    EXPECT_EQ(device.getch(), -1);
    char buffer[8];
    EXPECT_EQ(device.readBlock(buffer, sizeof buffer), 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GZIODeviceRead,
    ::testing::Values(Fixture { "Plain", &c_plainFile }, Fixture { "Gzip", &c_gzipFile }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GZIODevice, MissingFileDoesNotOpen)
{
    TempSysRoot root;
    GZIODevice device(root.path("/tmp/none.xml").c_str());
    EXPECT_FALSE(device.open(GZIODevice::c_ModeRead));
    EXPECT_FALSE(device.isOpen());
    char buffer[8];
    EXPECT_EQ(device.readBlock(buffer, sizeof buffer), -1);
    EXPECT_EQ(device.getch(), -1);
}

// Opens path for reading on another thread; false when it did not open, and
// a failure when the open was still blocked after the deadline (a FIFO
// without a writer), which a writer then ends.
bool opensInTime(const std::string& path)
{
    auto opened = std::async(std::launch::async, [&] {
        GZIODevice device(path.c_str());
        return device.open(GZIODevice::c_ModeRead);
    });
    if (opened.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ADD_FAILURE() << path << ": the open blocked";
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    return opened.get();
}

TEST(GZIODevice, OnlyRegularFilesOpen)
{
    TempSysRoot root;
    root.write("/opt/qel/local.leq", "<root/>");
    EXPECT_TRUE(opensInTime(root.path("/opt/qel/local.leq")));
    const std::string fifo = root.path("/opt/qel/fifo.leq");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(opensInTime(fifo)) << "a FIFO opened";
    EXPECT_FALSE(opensInTime(root.path("/opt/qel"))) << "a directory opened";
}

class GZIODeviceModes : public ::testing::TestWithParam<int> { };

TEST_P(GZIODeviceModes, UnknownModesOpenNothing)
{
    GZIODevice device(c_plainFile.c_str());
    EXPECT_FALSE(device.open(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Modes, GZIODeviceModes, ::testing::Values(0, 5, 9, 16, -1),
    [](const auto& info) { return "Mode" + std::to_string(info.index); });

TEST(GZIODevice, TruncatedGzipEndsInAnError)
{
    TempSysRoot root;
    std::string gz = fileBytes(c_gzipFile);
    root.write("/tmp/cut.xml.gz", gz.substr(0, gz.size() / 2));
    GZIODevice device(root.path("/tmp/cut.xml.gz").c_str());
    ASSERT_TRUE(device.open(GZIODevice::c_ModeRead));
    int last = 0;
    std::string bytes = readAll(device, &last);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(bytes, fileBytes(c_plainFile).substr(0, bytes.size()));
}

TEST(GZIODevice, WrittenStreamReadsBack)
{
    TempSysRoot root;
    std::string path = root.path("/tmp/out.gz");
    std::string plain = fileBytes(c_plainFile);
    {
        GZIODevice out(path.c_str());
        ASSERT_TRUE(out.open(GZIODevice::c_ModeTruncate));
        EXPECT_EQ(out.writeBlock(plain.data(), int(plain.size())), int(plain.size()));
        out.flush();
        EXPECT_EQ(out.putch('!'), '!');
        out.close();
    }
    {
        GZIODevice more(path.c_str());
        ASSERT_TRUE(more.open(GZIODevice::c_ModeAppend));
        EXPECT_EQ(more.writeBlock("tail\n", 5), 5);
        // Destroyed without close: the stream is closed, not lost.
    }
    EXPECT_EQ(fileBytes(path).substr(0, 2), "\x1f\x8b") << "written compressed";
    GZIODevice in(path.c_str());
    ASSERT_TRUE(in.open(GZIODevice::c_ModeRead));
    EXPECT_EQ(readAll(in), plain + "!tail\n");
    in.close();
}

} // namespace
