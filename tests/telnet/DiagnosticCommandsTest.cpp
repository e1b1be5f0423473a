// The console's log display and settings dialogs, over the program's real
// logger and settings record.
#include "TelnetFixture.h"

#include "base/Logger.h"
#include "kv/WdMonitorClient.h"
#include "support/TestDeadline.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST_F(TelnetFixture, ShowLogShowsTheWholeTextOfALongEntry)
{
    TestDeadline deadline(30);
    const std::string text = std::string(1000, 'x') + "END";
    Logger::Instance()->WriteLog(LogCat::Telnet, 1, std::time(nullptr), text.c_str());
    startServer();
    auto client = connectClient();
    std::string out = command(*client, "show log 1 20");
    EXPECT_NE(out.find("     " + text + "\r\n\r\n"), std::string::npos) << out.size();
}

struct EscapeCase {
    const char* name;
    const char* line;
    const char* question; // the end of the dialog's question
};

class CacheDialogEscape : public TelnetFixture, public ::testing::WithParamInterface<EscapeCase> { };

// Escape leaves the setting alone and answers only the dialog's closing line end.
TEST_P(CacheDialogEscape, AnswersTheClosingLineEnd)
{
    TestDeadline deadline(30);
    startServer();
    auto client = connectClient();
    client->send(std::string(GetParam().line) + "\r");
    ASSERT_TRUE(client->waitFor(GetParam().question)) << client->received();
    client->take();
    client->send("\x1b");
    ASSERT_TRUE(client->waitFor(">")) << client->received();
    EXPECT_EQ(client->take(), "\r\n>");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, CacheDialogEscape,
    ::testing::Values(EscapeCase { "SetCacheSize", "set cache size", "MB : " },
        EscapeCase { "SetCacheExpire", "set cache expire", "expiration time : " }),
    [](const auto& info) { return info.param.name; });

// The watchdog's end of its FIFO, read by the test itself: a line the program
// wrote is there at once, so "nothing yet" is a fact, not a guess.
class WatchdogFifo {
public:
    explicit WatchdogFifo(const std::string& path)
    {
        if (::mkfifo(path.c_str(), 0600) == 0)
            m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    ~WatchdogFifo()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool open() const { return m_fd >= 0; }
    std::string take()
    {
        std::string lines;
        char buffer[512];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            lines.append(buffer, static_cast<size_t>(n));
        return lines;
    }

private:
    int m_fd = -1;
};

// An unanswered prompt registers no watchdog client, which nobody would kick
// while the user thinks: the client comes and goes with the answer.
TEST_F(TelnetFixture, WatchdogRegistersItsClientOnlyOnceAnswered)
{
    TestDeadline deadline(30);
    WatchdogFifo fifo(sysroot.path(WdMonitorClient::c_pipePath));
    ASSERT_TRUE(fifo.open());
    startServer();
    auto client = connectClient();
    client->send("watchdog\r");
    ASSERT_TRUE(client->waitFor("then ENTER/RETURN \r\n")) << client->received();
    client->take();
    // The echo shows the session reading the answer.
    client->send("2");
    ASSERT_TRUE(client->waitFor("2")) << client->received();
    client->take();
    EXPECT_EQ(fifo.take(), "");
    client->send("\r");
    ASSERT_TRUE(client->waitFor(">")) << client->received();
    const std::string lines = fifo.take();
    ASSERT_EQ(lines.rfind("A ", 0), 0u) << lines;
    const std::string key = lines.substr(2, WdMonitorClient::c_keyLength);
    EXPECT_EQ(lines, "A " + key + " WatchdogControl 300\nw " + key + "\nD " + key + "\n");
}

} // namespace
