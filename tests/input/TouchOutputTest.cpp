/*
 * Touch events handed straight to the manager must reach its two outputs, a TCP client that gets
 * one text line per event and a callback called the top sink, unless a system page is up. The
 * fixture installs the application instance and offers small blocking socket helpers; the server
 * accepts clients on its own thread, so tests wait for a client before they send. The rest covers
 * which peers the server admits and how the i.MX board's manager handles LED and infrared
 * requests.
 */
#include "InstalledCalibrationHost.h"
#include "core/App.h"
#include "event/MouseEvent.h"
#include "input/IMXInputManager.h"
#include "input/InputManager.h"
#include "phal/PHALKeeper.h"
#include "support/Eventually.h"
#include "support/FakePhal.h"
#include "support/LineCollector.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int c_deadlineMs = 10000;

// The panel's host tells whether one of its own pages is up.
struct SystemPageHost : CalibrationHost {
    bool systemPageShown() override { return shown.load(); }
    // Starts true, so a test begins with a page up and clears the flag to let touches through.
    // Atomic, as the test changes it while the server is running.
    std::atomic<bool> shown { true };
};

class TouchOutput : public SysRootTest {
protected:
    void SetUp() override { App::m_pInstance = &app; }
    void TearDown() override
    {
        manager.reset();
        App::m_pInstance = nullptr;
    }
    void touch(Event::EventType type, int x, int y)
    {
        // The event lives on the stack and dispatch gets only its address, so it is valid just for
        // that call. Only TouchRelease carries no button; a MouseRelease sent through here still
        // has 1.
        MouseEvent event(type, { x, y, 0 }, type == Event::TouchRelease ? 0 : 1);
        manager->dispatch(&event);
    }
    // A free port: bind to 0 and read it back.
    static uint16_t freePort()
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // getsockname reads this as the room available, so it has to be set before the call.
        socklen_t length = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        ::close(fd);
        return ntohs(a.sin_port);
    }
    static int connectTo(uint16_t port)
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        // The caller owns the descriptor that is returned; -1 is also how a test sees that nobody
        // listens any more.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    // Reads until the text has count newlines, the peer closes, or the deadline.
    static std::string readLines(int fd, int count)
    {
        std::string text;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(c_deadlineMs);
        while (std::count(text.begin(), text.end(), '\n') < count && std::chrono::steady_clock::now() < end) {
            pollfd p { fd, POLLIN, 0 };
            // Short slices of 50 ms bring the loop back to its deadline check even when nothing
            // arrives.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char chunk[256];
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            // A peer that closes without sending gives 0 here, and so an empty text.
            if (n <= 0)
                break;
            text.append(chunk, static_cast<size_t>(n));
        }
        return text;
    }
    // connect succeeds as soon as the kernel has queued the connection, which can be before the
    // server accepts it. A touch sent in between would miss the client, so tests wait here first.
    bool waitForClient()
    {
        return eventually([&] { return manager->socketTouch().hasClient(); }, std::chrono::milliseconds(c_deadlineMs));
    }

    App app;
    std::unique_ptr<InputManager> manager = std::make_unique<InputManager>();
};

TEST_F(TouchOutput, SocketClientReceivesEveryTouchAsALine)
{
    // With no output running the manager takes no events; starting the server switches the mask
    // on.
    EXPECT_EQ(manager->getEventMask(), EventHandler::c_disabledMask);
    uint16_t port = freePort();
    ASSERT_TRUE(manager->startSocketTouchServer(port));
    EXPECT_EQ(manager->getEventMask(), InputManager::c_touchMask);
    int client = connectTo(port);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(waitForClient());
    // What the client sends is read and dropped.
    ASSERT_EQ(::write(client, "hello", 5), 5);
    touch(Event::TouchPress, 10, 20);
    touch(Event::TouchMove, 11, 21);
    touch(Event::TouchRelease, 11, 21);
    // Mouse events go out under the same names as touches.
    touch(Event::MousePress, 5, 6);
    EXPECT_EQ(readLines(client, 4), "Press,10,20\nMove,11,21\nRelease,11,21\nPress,5,6\n");
    ::close(client);
}

TEST_F(TouchOutput, TheServerSaysItsThreadStarted)
{
    KvLogger* input = Logger::Instance()->categoryLogger(LogCat::Input);
    const int level = kvLogGetLevel(input);
    Logger::Instance()->Enable("input");
    LineCollector lines;
    const bool started = manager->startSocketTouchServer(freePort());
    // The level is put back before the first ASSERT, so a failure can't leave the category
    // switched on for later tests.
    kvLogSetLevel(input, level);
    ASSERT_TRUE(started);
    EXPECT_EQ(lines.with("Started thread[SocketTouch], tid[").size(), 1u);
}

TEST_F(TouchOutput, SecondClientReplacesTheFirst)
{
    uint16_t port = freePort();
    ASSERT_TRUE(manager->startSocketTouchServer(port));
    int first = connectTo(port);
    // The first client must be accepted before the second connects, or it would not be certain
    // which one replaces the other.
    ASSERT_TRUE(waitForClient());
    int second = connectTo(port);
    ASSERT_GE(second, 0);
    // The first sees its end closed.
    EXPECT_EQ(readLines(first, 1), "");
    // The first client's end can close before the second is in place, so the test waits again
    // before it sends.
    ASSERT_TRUE(waitForClient());
    touch(Event::TouchPress, 1, 2);
    EXPECT_EQ(readLines(second, 1), "Press,1,2\n");
    ::close(first);
    ::close(second);
}

TEST_F(TouchOutput, StopClosesTheClientAndTheListener)
{
    uint16_t port = freePort();
    ASSERT_TRUE(manager->startSocketTouchServer(port));
    int client = connectTo(port);
    ASSERT_TRUE(waitForClient());
    manager->stopSocketTouchServer();
    EXPECT_EQ(readLines(client, 1), "");
    // Stopping has to give up the listening socket too, not just the client, so a new connection
    // is refused.
    EXPECT_LT(connectTo(port), 0);
    ::close(client);
}

TEST_F(TouchOutput, NothingWhileASystemPageIsUp)
{
    std::vector<std::string> top;
    manager->setTopSink([&](const char* line) { top.push_back(line); });
    SystemPageHost host;
    // Declared after host, so it is destroyed first and never outlasts the object it refers to.
    InstalledCalibrationHost installed(host);
    // Mode 3 passes presses, moves and releases, so only the system page can keep this press from
    // the sink.
    manager->setTopMode(3);
    touch(Event::TouchPress, 1, 2);
    EXPECT_TRUE(top.empty());
}

// The stream stays quiet on the panel's own pages too.
TEST_F(TouchOutput, NoStreamWhileThePanelShowsASystemPage)
{
    SystemPageHost host;
    InstalledCalibrationHost installed(host);
    uint16_t port = freePort();
    ASSERT_TRUE(manager->startSocketTouchServer(port));
    int client = connectTo(port);
    ASSERT_TRUE(waitForClient());
    // Dropped, not held back: the first line the client gets after the page goes away is the
    // release.
    touch(Event::TouchPress, 1, 2);
    host.shown.store(false);
    touch(Event::TouchRelease, 3, 4);
    EXPECT_EQ(readLines(client, 1), "Release,3,4\n");
    ::close(client);
}

struct PeerRow {
    const char* name;
    const char* peer;
    std::optional<const char*> master;
    bool allowed;
};

class SocketTouchPeer : public ::testing::TestWithParam<PeerRow> { };

TEST_P(SocketTouchPeer, OnlyLoopbackAndTheMaster)
{
    const PeerRow& row = GetParam();
    // Never started; only its decision about an address is asked for.
    SocketTouchServer server;
    std::optional<in_addr_t> master;
    if (row.master)
        master = inet_addr(*row.master);
    // The address is captured by value. It is in network byte order from inet_addr, the same form
    // as the peer's s_addr, so the two compare directly.
    server.setMasterAddressSource([master] { return master; });
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = inet_addr(row.peer);
    EXPECT_EQ(server.allowed(peer), row.allowed);
}

// The whole loopback network is admitted, not just its usual address. Without a known master any
// other peer is turned away.
INSTANTIATE_TEST_SUITE_P(Input, SocketTouchPeer,
    ::testing::Values(PeerRow { "Loopback", "127.0.0.1", std::nullopt, true },
        PeerRow { "OtherLoopback", "127.3.2.1", std::nullopt, true },
        PeerRow { "Master", "192.168.1.10", "192.168.1.10", true },
        PeerRow { "StrangerWithMaster", "192.168.1.11", "192.168.1.10", false },
        PeerRow { "StrangerWithoutMaster", "10.0.0.5", std::nullopt, false }),
    [](const auto& info) { return info.param.name; });

struct TopRow {
    const char* name;
    int mode;
    std::vector<std::string> expected;
    bool enabled;
};

class TopOutput : public TouchOutput, public ::testing::WithParamInterface<TopRow> { };

TEST_P(TopOutput, SendsWhatTheModeAsks)
{
    const TopRow& row = GetParam();
    std::vector<std::string> top;
    manager->setTopSink([&](const char* line) { top.push_back(line); });
    // Mode 2 comes first so that the row under test has something to change: mode 0 must switch it
    // off, and the unknown mode 5 must leave the value 2 readable.
    manager->setTopMode(2);
    manager->setTopMode(row.mode);
    EXPECT_EQ(manager->isTopEnabled(), row.enabled);
    // Holds for the disabling rows as well: switching the top output off does not put the mask
    // back to disabled.
    EXPECT_EQ(manager->getEventMask(), InputManager::c_touchMask);
    touch(Event::TouchPress, 1, 2);
    touch(Event::TouchMove, 3, 4);
    touch(Event::MouseRelease, 5, 6);
    EXPECT_EQ(top, row.expected);
    EXPECT_EQ(manager->getTopMode(), row.mode == 5 ? 2 : row.mode);
}

// Mode 1 passes presses and releases, 2 only moves, and 3 both. Unlike the socket's lines, these
// carry no newline.
INSTANTIATE_TEST_SUITE_P(Input, TopOutput,
    ::testing::Values(TopRow { "Off", 0, {}, false },
        TopRow { "PressAndRelease", 1, { "Press,1,2", "Release,5,6" }, true },
        TopRow { "Moves", 2, { "Move,3,4" }, true },
        TopRow { "All", 3, { "Press,1,2", "Move,3,4", "Release,5,6" }, true },
        // An unknown mode disables and keeps the mode value (2).
        TopRow { "UnknownDisables", 5, {}, false }),
    [](const auto& info) { return info.param.name; });

// The platform's LEDs as the board's input manager sets them.
class LedPhal : public FakePhal {
public:
    // Keeps each call as "id,value,spare,mode" in order, so a test can compare the whole sequence
    // at once.
    void setExternalLedState(int ledId, int value, int spare, uint8_t mode) override
    {
        leds.push_back(std::to_string(ledId) + "," + std::to_string(value) + "," + std::to_string(spare) + ","
            + std::to_string(mode));
    }
    std::vector<std::string> leds;
};

// On the i.MX board an LED frame of the hard buttons lights LED 3 while its
// on time is not 0, whatever the button; an IR code is only logged.
TEST_F(TouchOutput, TheBoardsLedFrameLightsLed3AndAnIrCodeIsOnlyLogged)
{
    LedPhal phal;
    // The keeper is global and phal is a local, so the pointer has to be cleared again before the
    // test returns.
    PHALKeeper::getInstance()->setPhal(&phal);
    KvLogger* debug = Logger::Instance()->categoryLogger(LogCat::Debug);
    const int level = kvLogGetLevel(debug);
    Logger::Instance()->Enable("debug");
    LineCollector lines;
    {
        // The inner block destroys the board while the fake platform is still installed.
        IMXInputManager board(nullptr);
        EXPECT_EQ(board.controlLED(7, 255, 0, 0, 0), 1);
        EXPECT_EQ(board.controlLED(12, 0, 0, 0, 0), 1);
        board.transmitIR(9, 40, 5, 3);
    }
    kvLogSetLevel(debug, level);
    PHALKeeper::getInstance()->setPhal(nullptr);
    // Buttons 7 and 12 both end up at LED 3. Only the last number differs: 1 for the on time of
    // 255, 0 for the on time of 0.
    EXPECT_EQ(phal.leds, (std::vector<std::string> { "3,0,0,1", "3,0,0,0" }));
    // The log line keeps the button id that was asked for, 7, although LED 3 is the one being set.
    EXPECT_FALSE(lines.with("MatrixInputManager::controlLED id[7] onT[255] offT[0] rp[0] st[0]").empty());
    EXPECT_FALSE(lines.with("MatrixInputManager::transmitIR [9,40] onT[5] waitT[3]").empty());
    EXPECT_TRUE(lines.with("no IR transmitter on this board").empty());
}

} // namespace
