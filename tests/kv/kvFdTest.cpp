#include "kv/kvFd.h"
#include "PipeCapture.h"
#include "support/TempSysRoot.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A pipe holding the given bytes, its write end closed.
class FilledPipe {
public:
    explicit FilledPipe(std::string_view bytes)
    {
        if (::pipe(m_fds) != 0)
            throw std::runtime_error("pipe");
        if (::write(m_fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("pipe write");
        ::close(m_fds[1]);
    }
    ~FilledPipe() { ::close(m_fds[0]); }
    int fd() const { return m_fds[0]; }
    std::string rest() const { return readToEnd(m_fds[0]); }

private:
    int m_fds[2];
};

struct LineRow {
    const char* name;
    std::string input;
    int size;
    int result;
    std::string text; // what the buffer holds up to the result
    std::string rest;
};

class FdReadLine : public ::testing::TestWithParam<LineRow> { };

TEST_P(FdReadLine, ReadsUpToTheLineEnd)
{
    const LineRow& row = GetParam();
    FilledPipe pipe(row.input);
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(kvFdReadLine(pipe.fd(), buffer, row.size), row.result);
    EXPECT_EQ(std::string(buffer, row.text.size()), row.text);
    EXPECT_EQ(buffer[row.size], '#') << "wrote beyond the size";
    EXPECT_EQ(pipe.rest(), row.rest);
}

INSTANTIATE_TEST_SUITE_P(kvFd, FdReadLine,
    ::testing::Values(LineRow { "LineFeedEndsTheLine", "ab\ncd", 32, 3, std::string("ab\0", 3), "cd" },
        LineRow { "NulEndsTheLine", std::string("ab\0cd", 5), 32, 3, std::string("ab\0", 3), "cd" },
        LineRow { "EndOfInputAfterBytes", "ab", 32, 3, std::string("ab\0", 3), "" },
        LineRow { "EndOfInputFirst", "", 32, -1, "", "" },
        LineRow { "EmptyLine", "\nx", 32, 1, std::string("\0", 1), "x" },
        LineRow { "FullBufferIsNotTerminated", "abcdef\n", 4, 4, "abcd", "ef\n" },
        LineRow { "LineEndInLastByte", "abc\nd", 4, 4, std::string("abc\0", 4), "d" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(kvFd, PrintfCutsAt1023Characters)
{
    PipeCapture pipe;
    std::string longText(2000, 'z');
    EXPECT_EQ(kvFdPrintf(pipe.fd(), "%s-%d", longText.c_str(), 5), 1023);
    EXPECT_EQ(kvFdPrintf(pipe.fd(), "[%s]\r\n", "ok"), 6);
    EXPECT_EQ(pipe.text(), std::string(1023, 'z') + "[ok]\r\n");
}

TEST(kvFd, PrintfToAClosedPeerOnlyFails)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ::close(fds[1]);
    EXPECT_EQ(kvFdPrintf(fds[0], "gone %d\r\n", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[0]);
    EXPECT_EQ(kvFdPrintf(fds[0], "closed"), -1);
}

using FdTest = SysRootTest;

TEST_F(FdTest, SizeAndCloseOnExec)
{
    int fd = ::open(sysroot.path("/tmp/fd").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    EXPECT_EQ(kvFdSizeGet(fd), 5);

    EXPECT_EQ(kvFdCloseOnExec(fd, true), 0);
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(kvFdCloseOnExec(fd, false), 0);
    EXPECT_FALSE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    ::close(fd);
    EXPECT_EQ(kvFdSizeGet(fd), -1);
    EXPECT_EQ(kvFdCloseOnExec(fd, true), -1);
}

} // namespace
