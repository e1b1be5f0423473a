#include "TelnetFixture.h"

#include "support/CategoryLogLines.h"
#include "support/Eventually.h"
#include "support/TestDeadline.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

const std::string c_greeting = "\xff\xfb\x01\r\nWelcome to TestPanel v1.2.3 (c) test\r\n>";

using ServerTest = TelnetFixture;

TEST_F(ServerTest, GreetsWithWillEchoBannerAndPrompt)
{
    TestDeadline deadline(30);
    startServer();
    TelnetClient client(port);
    ASSERT_TRUE(client.waitFor(">"));
    EXPECT_EQ(client.take(), c_greeting);
}

TEST_F(ServerTest, DisabledConsoleOpensNoPort)
{
    host.active = false;
    keeper = std::make_unique<TestKeeper>(&host, appServices());
    keeper->setPort(port);
    keeper->getServer()->start();
    EXPECT_FALSE(keeper->getServer()->isRunning());
    TelnetClient client(port);
    EXPECT_FALSE(client.connected());
}

TEST_F(ServerTest, FreshKeeperUsesPort23)
{
    TestKeeper fresh(&host, appServices());
    EXPECT_EQ(fresh.getPort(), 23);
}

// Without a console passcode the console serves the panel itself only.
TEST_F(ServerTest, WithoutPasscodeListensOnLoopbackOnly)
{
    TestDeadline deadline(30);
    startServer();
    TelnetClient other(port, "127.0.0.2");
    EXPECT_FALSE(other.connected());
    TelnetClient local(port);
    EXPECT_TRUE(local.connected());
}

TEST_F(ServerTest, WithPasscodeListensOnEveryAddress)
{
    TestDeadline deadline(30);
    host.passcode = "1234";
    startServer();
    TelnetClient other(port, "127.0.0.2");
    EXPECT_TRUE(other.connected());
}

TEST_F(ServerTest, SecurityProfileListensOnLoopbackOnly)
{
    TestDeadline deadline(30);
    host.passcode = "1234";
    host.security = 1;
    startServer();
    TelnetClient other(port, "127.0.0.2");
    EXPECT_FALSE(other.connected());
}

TEST_F(ServerTest, FifthClientRefusedAndFreedSlotReused)
{
    TestDeadline deadline(30);
    startServer();
    std::vector<std::unique_ptr<TelnetClient>> clients;
    for (int i = 0; i < 4; ++i)
        clients.push_back(connectClient());
    TelnetClient fifth(port);
    ASSERT_TRUE(fifth.waitClosed());
    EXPECT_EQ(
        fifth.take(), "Welcome to TestPanel v1.2.3 (c) test\r\nToo many connections (Max=4)\r\nConnection closed\r\n");
    // The four sessions go on.
    EXPECT_NE(command(*clients[3], "mem").find("4096 bytes"), std::string::npos);

    clients[1]->close();
    auto start = std::chrono::steady_clock::now();
    while (
        keeper->getServer()->sessionCount() == 4 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    TelnetClient again(port);
    ASSERT_TRUE(again.waitFor(">"));
    EXPECT_EQ(again.take(), c_greeting);
}

TEST_F(ServerTest, DestroyingTheKeeperEndsLiveSessions)
{
    TestDeadline deadline(30);
    startServer();
    auto first = connectClient();
    auto second = connectClient();
    keeper.reset();
    EXPECT_TRUE(first->waitClosed());
    EXPECT_TRUE(second->waitClosed());
}

// The cleanup thread names the process it runs in, on standard output; the
// keeper's end joins it, so the line is there by then.
TEST_F(ServerTest, CleanupThreadWritesTheProcessId)
{
    TestDeadline deadline(30);
    ::testing::internal::CaptureStdout();
    startServer();
    keeper.reset();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("cleanupThread() PID is: " + std::to_string(::getpid()) + "\n"), std::string::npos) << out;
}

TEST_F(ServerTest, LogLinesReachSessionsWithMsgOn)
{
    TestDeadline deadline(30);
    startServer();
    auto quiet = connectClient();
    auto client = connectClient();
    EXPECT_EQ(command(*client, "MSG ON Telnet"),
        "MSG ON Telnet\r\nExtended diagnostic information messages turned on (filter: Telnet).\r\n>");
    {
        std::lock_guard<std::mutex> lock(host.mutex);
        ASSERT_EQ(host.categories.size(), 1u);
        EXPECT_EQ(host.categories[0], "Telnet");
    }
    keeper->logLine("a log line");
    EXPECT_TRUE(client->waitFor("a log line\n\r"));
    client->take();
    EXPECT_EQ(command(*client, "msg off"), "msg off\r\nExtended diagnostic information messages turned off.\r\n>");
    keeper->logLine("not shown");
    EXPECT_EQ(command(*client, "hello").find("not shown"), std::string::npos);
    EXPECT_FALSE(quiet->waitFor("a log line", 200));
}

TEST_F(ServerTest, MsgOnWithoutFilterSaysNone)
{
    TestDeadline deadline(30);
    startServer();
    auto client = connectClient();
    EXPECT_EQ(command(*client, "msg on"),
        "msg on\r\nExtended diagnostic information messages turned on (filter: none).\r\n>");
}

// Holds the accept thread in the making of a session until the test opens
// the gate, so that the server's stop has a thread that cannot end yet.
class GatedKeeper : public TestKeeper {
public:
    using TestKeeper::TestKeeper;
    ~GatedKeeper() override = default;

    TelnetSession* createSession(int socket, int index, uint32_t peer, TelnetSvrBase* server) override
    {
        {
            std::unique_lock lock(mutex);
            entered = true;
            changed.notify_all();
            changed.wait(lock, [this] { return open; });
        }
        return TestKeeper::createSession(socket, index, peer, server);
    }
    void openGate()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};

// The stop waits for both threads and says so once a second while one of
// them is held; threads that end at once, or that never started, are waited
// for without a word.
TEST_F(ServerTest, StopReportsEachSecondItWaitsForTheThreads)
{
    const std::string waited = "void TelnetSvr::stopThread() has waited ";
    struct Row {
        const char* name;
        bool active;
        bool held;
    };
    for (const Row& row : { Row { "held accept thread", true, true }, Row { "threads end at once", true, false },
             Row { "never started", false, false } }) {
        SCOPED_TRACE(row.name);
        TestDeadline deadline(std::chrono::seconds(30));
        CategoryLogLines log("debug");
        host.active = row.active;
        GatedKeeper gated(&host, appServices());
        const int serverPort = freeLoopbackTcpPort();
        gated.setPort(serverPort);
        auto server = std::make_unique<TelnetSvr>(&gated);
        server->start();
        ASSERT_EQ(server->isRunning(), row.active);
        if (!row.held) {
            server.reset();
            EXPECT_FALSE(log.contains(waited)) << log.text();
            continue;
        }
        TelnetClient client(serverPort);
        ASSERT_TRUE(client.connected());
        {
            std::unique_lock lock(gated.mutex);
            ASSERT_TRUE(waitUntil(lock, gated.changed, [&] { return gated.entered; }));
        }
        std::atomic<bool> stopped { false };
        std::thread stopper([&] {
            server.reset();
            stopped = true;
        });
        const bool said = eventually([&] { return log.contains(waited); });
        EXPECT_TRUE(said) << log.text();
        EXPECT_FALSE(stopped.load());
        gated.openGate();
        stopper.join();
        EXPECT_TRUE(stopped.load());
        if (said) {
            const std::string text = log.text();
            const size_t at = text.find(waited) + waited.size();
            EXPECT_GE(std::atoi(text.c_str() + at), 1000) << text;
            EXPECT_NE(text.find("ms for threads to exit", at), std::string::npos) << text;
        }
    }
    host.active = true;
}

} // namespace
