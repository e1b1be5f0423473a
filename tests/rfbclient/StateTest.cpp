// Connection states follow the failures of real and scripted servers.
#include "EngineWait.h"
#include "FakeServer.h"
#include "RfbWireBuilder.h"
#include "ServerTools.h"
#include "XDisplay.h"
#include "kv/kvTimeScale.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbProto.h"
#include "rfbclient/RfbTcp.h"
#include "support/CategoryLogLines.h"
#include "support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// An Xvnc of a small screen on a port of its own.
struct XvncServer {
    explicit XvncServer(std::vector<std::string> security)
        : port(freeLoopbackTcpPort())
    {
        std::vector<std::string> options { "-geometry", "64x48", "-depth", "24", "-rfbport", std::to_string(port),
            "-localhost", "-interface", "127.0.0.1", "-AlwaysShared" };
        options.insert(options.end(), security.begin(), security.end());
        x = std::make_unique<XDisplay>("Xvnc", options);
    }
    uint16_t port;
    std::unique_ptr<XDisplay> x;
};

// A server that completes the handshake (no authentication, 16 x 16) and then
// never says anything again.
std::vector<uint8_t> handshakeThenSilence()
{
    RfbWireBuilder b;
    b.text("RFB 003.008\n").u32(1);
    b.u16(16).u16(16).u8(32).u8(24).u8(0).u8(1).u16(255).u16(255).u16(255).u8(16).u8(8).u8(0).bytes({ 0, 0, 0 });
    return b.u32(0).get();
}

// The time scale for one test, restored after it.
struct ScaledTime {
    explicit ScaledTime(double scale)
        : previous(kvTimeScale())
    {
        kvTimeScaleSet(scale);
    }
    ~ScaledTime() { kvTimeScaleSet(previous); }
    double previous;
};

} // namespace

TEST(States, AHostNameThatDoesNotResolveIsState2)
{
    CategoryLogLines lines("desktop");
    RfbBuffer b("no-such-host.invalid", 5900);
    b.connect();
    ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateHostFailed, 60000)) << "state " << b.state();
    EXPECT_TRUE(lines.contains("RfbTcp attempt failed masterAddr Error"));
}

TEST(States, APortNobodyListensOnIsState2)
{
    RfbBuffer b("127.0.0.1", freeLoopbackTcpPort());
    b.connect();
    EXPECT_TRUE(waitForState(b, RfbBuffer::c_stateHostFailed)) << "state " << b.state();
}

TEST(States, SecurityTypeZeroIsState3)
{
    FakeServer server(RfbWireBuilder().text("RFB 003.008\n").u32(0).u32(6).text("go away").get());
    RfbBuffer b("127.0.0.1", server.port());
    b.connect();
    EXPECT_TRUE(waitForState(b, RfbBuffer::c_stateServerError)) << "state " << b.state();
}

// Xvnc with only a scheme that RFB 3.3 cannot carry refuses the client.
TEST(States, XvncRefusingTheClientIsState3)
{
    if (!onPath("Xvnc"))
        GTEST_SKIP() << "Xvnc is not installed";
    XvncServer xvnc({ "-SecurityTypes", "TLSVnc" });
    ASSERT_TRUE(xvnc.x->ready());
    RfbBuffer b("127.0.0.1", xvnc.port);
    b.connect();
    EXPECT_TRUE(waitForState(b, RfbBuffer::c_stateServerError)) << "state " << b.state();
}

// A wrong password is state 4; after two refused answers the client stops
// answering with it (state 3 before any reply) until the password changes.
TEST(States, BadPasswordIsState4AndTheThirdAttemptIsNotMade)
{
    if (!onPath("Xvnc") || !onPath("x11vnc"))
        GTEST_SKIP() << "Xvnc or x11vnc is not installed";
    const std::string file = passwordFile("right-one");
    ASSERT_FALSE(file.empty());
    XvncServer xvnc({ "-SecurityTypes", "VncAuth", "-PasswordFile", file });
    ASSERT_TRUE(xvnc.x->ready());
    RfbBuffer b("127.0.0.1", xvnc.port);
    b.proto()->setPassword("wrong");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        b.connect();
        ASSERT_TRUE(waitForState(b, RfbBuffer::c_statePassword)) << "attempt " << attempt << " state " << b.state();
        ASSERT_TRUE(eventually([&] { return !b.tcp()->running(); }, std::chrono::milliseconds(10000)));
        EXPECT_EQ(b.proto()->authFailures(), attempt);
    }
    CategoryLogLines lines("desktop");
    b.connect();
    ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateServerError)) << "state " << b.state();
    EXPECT_TRUE(lines.contains("cannot proceed until the password is changed"));
    EXPECT_EQ(b.proto()->authFailures(), 2);

    b.proto()->setPassword("right-one");
    ASSERT_TRUE(eventually([&] { return !b.tcp()->running(); }, std::chrono::milliseconds(10000)));
    b.connect();
    EXPECT_TRUE(waitForState(b, RfbBuffer::c_stateConnected)) << "state " << b.state();
    ::unlink(file.c_str());
}

TEST(States, AServerKilledWhileConnectedIsState5)
{
    if (!onPath("Xvnc"))
        GTEST_SKIP() << "Xvnc is not installed";
    XvncServer xvnc({ "-SecurityTypes", "None" });
    ASSERT_TRUE(xvnc.x->ready());
    RfbBuffer b("127.0.0.1", xvnc.port);
    b.connect();
    ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateConnected)) << "state " << b.state();
    xvnc.x->server().kill();
    EXPECT_TRUE(waitForState(b, RfbBuffer::c_stateTerminated)) << "state " << b.state();
    EXPECT_TRUE(eventually([&] { return !b.tcp()->running(); }, std::chrono::milliseconds(10000)))
        << "both threads end";
}

// Text written into the wake pipe ends a connection within one wait, long
// before the 10 s idle time.
TEST(States, TheWakePipeEndsAConnectionAtOnce)
{
    if (!onPath("Xvnc"))
        GTEST_SKIP() << "Xvnc is not installed";
    XvncServer xvnc({ "-SecurityTypes", "None" });
    ASSERT_TRUE(xvnc.x->ready());
    RfbBuffer b("127.0.0.1", xvnc.port);
    b.connect();
    ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateConnected)) << "state " << b.state();
    b.tcp()->pauseUpdates();
    CategoryLogLines lines("desktop");
    const auto start = std::chrono::steady_clock::now();
    b.wake("127.0.0.1");
    ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateTerminated, 5000)) << "state " << b.state();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(eventually(
        [&] { return lines.contains("data[127.0.0.1] (connection terminating)"); }, std::chrono::milliseconds(2000)));
}

// A wake-up written while no connection was open does not end the next one.
TEST(States, AStaleWakeUpDoesNotEndTheNextConnection)
{
    FakeServer server(handshakeThenSilence());
    RfbBuffer b("127.0.0.1", server.port());
    b.wake("stale");
    b.connect();
    ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateConnected)) << "state " << b.state();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(b.state(), RfbBuffer::c_stateConnected);
}

// Silence marks the socket idle after one wait (10 s nominal) and is a lost
// connection after the second (20 s); the nominal seconds are scaled down.
TEST(States, TwentySecondsOfSilenceIsALostConnection)
{
    ScaledTime scale(0.02);
    FakeServer server(handshakeThenSilence());
    CategoryLogLines lines("desktop");
    RfbBuffer b("127.0.0.1", server.port());
    b.connect();
    ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateConnected)) << "state " << b.state();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually([&] { return b.tcp()->idle(); }, std::chrono::milliseconds(10000)))
        << "idle after the first wait";
    ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateTerminated, 10000)) << "state " << b.state();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kvScaledMs(RfbTcp::c_idleMs)));
    EXPECT_TRUE(lines.contains("setting socket idle flag"));
    EXPECT_TRUE(lines.contains("SOCKET CONNECTION LOST"));
}

// A server that accepts and never sends its version fails the handshake
// after the two waits.
TEST(States, AServerThatNeverSendsItsVersionIsState3)
{
    ScaledTime scale(0.02);
    FakeServer server({});
    RfbBuffer b("127.0.0.1", server.port());
    b.connect();
    EXPECT_TRUE(waitForState(b, RfbBuffer::c_stateServerError, 10000)) << "state " << b.state();
}

namespace {

// A listener whose accept queue is full: a further connect gets no answer
// and hangs, as one to a host that drops the packets does.
struct FullListener {
    FullListener()
    {
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listenFd, 0);
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        for (int i = 0; i < 8 && !full; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            fillers.push_back(fd);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            pollfd wait { fd, POLLOUT, 0 };
            full = ::poll(&wait, 1, 200) == 0;
        }
    }
    ~FullListener()
    {
        for (int fd : fillers)
            ::close(fd);
        ::close(listenFd);
    }
    int listenFd = -1;
    uint16_t port = 0;
    bool full = false;
    std::vector<int> fillers;
};

} // namespace

// A connect that gets no answer ends after its own limit (10 s nominal,
// scaled down here) with state 2.
TEST(States, AConnectWithoutAnswerEndsAfterItsLimit)
{
    FullListener listener;
    if (!listener.full)
        GTEST_SKIP() << "this kernel answers connects to a full listener";
    ScaledTime scale(0.02);
    CategoryLogLines lines("desktop");
    RfbBuffer b("127.0.0.1", listener.port);
    const auto start = std::chrono::steady_clock::now();
    b.connect();
    ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateHostFailed, 10000)) << "state " << b.state();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kvScaledMs(RfbTcp::c_connectMs)));
    EXPECT_TRUE(lines.contains("RfbTcp attempt failed (errno=0x6E)"));
}

// Destroying the buffer while its connect hangs returns at once: the connect
// is watched in short slices.
TEST(States, DestructionDuringAHangingConnectIsPrompt)
{
    FullListener listener;
    if (!listener.full)
        GTEST_SKIP() << "this kernel answers connects to a full listener";
    auto b = std::make_unique<RfbBuffer>("127.0.0.1", listener.port);
    b->connect();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(b->state(), RfbBuffer::c_stateAttempting);
    const auto start = std::chrono::steady_clock::now();
    b.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Connections dropped and made again while another thread keeps sending
// input, polling and setting the password: no thread outlives its
// connection, nothing is used after its end (the sanitizers watch).
TEST(States, DropAndReconnectWhileInputFlows)
{
    if (!onPath("Xvnc"))
        GTEST_SKIP() << "Xvnc is not installed";
    XvncServer xvnc({ "-SecurityTypes", "None" });
    ASSERT_TRUE(xvnc.x->ready());
    RfbBuffer b("127.0.0.1", xvnc.port);
    std::atomic<bool> stop { false };
    std::thread input([&] {
        for (uint16_t i = 0; !stop; ++i) {
            b.proto()->sendPointerEvent(uint8_t(i & 1), i % 64, i % 48);
            b.proto()->sendKeyEvent(i & 1, 0x61);
            b.proto()->setPassword(i & 1 ? "one" : "two");
            b.tcp()->pollUpdate();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int cycle = 0; cycle < 15; ++cycle) {
        b.connect();
        ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateConnected)) << "cycle " << cycle << " state " << b.state();
        if (cycle % 2 == 0)
            b.dropConnection();
        else
            b.wake("127.0.0.1");
        ASSERT_TRUE(eventually([&] { return !b.tcp()->running(); }, std::chrono::milliseconds(10000)))
            << "cycle " << cycle;
        EXPECT_EQ(b.state(), RfbBuffer::c_stateTerminated);
    }
    stop = true;
    input.join();
}
