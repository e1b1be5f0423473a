#include "LoopbackPort.h"
#include "RfbTestScreen.h"
#include "base/ThreadInfo.h"
#include "base/TimerManager.h"
#include "event/KeyboardEvent.h"
#include "kv/kvTimeScale.h"
#include "rfbserver/SrfbServer.h"
#include "rfbserver/SrfbServerHost.h"
#include "support/CategoryLogLines.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>
#include <rfb/rfbclient.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace rfbtest;
using namespace std::chrono_literals;

namespace {

constexpr int c_Width = 160;
constexpr int c_Height = 96;

class TestHost : public SrfbServerHost {
public:
    TestHost() { paint(screen, Picture::Text); }
    void screenSize(int& w, int& h) const override { w = c_Width, h = c_Height; }
    bool copyScreen(const GfRect& rect, const rfbColorMode& mode, uint8_t* dst, size_t dstStride) override
    {
        std::lock_guard lock(m);
        srfbConvertRect(
            [this](int y) { return &screen.argb[static_cast<size_t>(y) * c_Width]; }, rect, mode, dst, dstStride);
        return true;
    }
    void pointerEvent(int, int, int, int) override { }
    void postKeyEvent(KeyboardEvent* event) override { delete event; }
    void notifyMaster(const std::string& text) override
    {
        std::lock_guard lock(m);
        notices.push_back(text);
    }
    void connectCount(int) override { }
    void setUpdateObserver(GraphicUpdateInterface* o) override
    {
        std::lock_guard lock(m);
        observer = o;
    }
    std::vector<std::string> noticesCopy()
    {
        std::lock_guard lock(m);
        return notices;
    }
    uint32_t pixel(int x, int y)
    {
        std::lock_guard lock(m);
        return screen.px(x, y);
    }

    std::mutex m;
    ConvertedScreen screen { c_Width, c_Height };
    std::vector<std::string> notices;
    GraphicUpdateInterface* observer = nullptr;
};

// A plain socket to the server with a bounded wait for its bytes.
struct RawClient {
    explicit RawClient(uint16_t port)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv { 5, 0 };
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawClient() { close(fd); }
    void sendText(const std::string& text) { (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
    // Bytes read until the peer closed (or the wait ran out: -1).
    int readToClose()
    {
        char b[256];
        int total = 0;
        for (;;) {
            const ssize_t n = read(fd, b, sizeof b);
            if (n == 0)
                return total;
            if (n < 0)
                return -1;
            total += static_cast<int>(n);
        }
    }
    int fd;
    bool connected;
};

char* g_password = nullptr;
char* givePassword(rfbClient*)
{
    return strdup(g_password != nullptr ? g_password : "");
}
void quiet(const char*, ...) { }
int g_frameTag;
void frameDone(rfbClient* c)
{
    ++*static_cast<int*>(rfbClientGetClientData(c, &g_frameTag));
}

// A real viewer: libvncclient with one encoding, in pixels of 8, 16 or 32 bits
// (bitsPerSample bits for each of red, green and blue).
class Viewer {
public:
    bool connect(
        uint16_t port, const char* encoding, const char* password, int bitsPerSample = 8, int bytesPerPixel = 4)
    {
        rfbClientLog = quiet;
        rfbClientErr = quiet;
        m_bytes = bytesPerPixel;
        m_client = rfbGetClient(bitsPerSample, 3, bytesPerPixel);
        m_client->appData.encodingsString = encoding;
        m_client->GetPassword = givePassword;
        m_client->FinishedFrameBufferUpdate = frameDone;
        rfbClientSetClientData(m_client, &g_frameTag, &frames);
        free(m_client->serverHost);
        m_client->serverHost = strdup("127.0.0.1");
        m_client->serverPort = port;
        g_password = const_cast<char*>(password);
        // A failed start frees the client itself.
        if (!rfbInitClient(m_client, nullptr, nullptr)) {
            m_client = nullptr;
            return false;
        }
        return true;
    }
    ~Viewer()
    {
        if (m_client == nullptr)
            return;
        // The cleanup leaves the frame buffer to its owner.
        free(m_client->frameBuffer);
        rfbClientCleanup(m_client);
    }
    // Handles server messages until cond holds; false on a deadline or error.
    bool runUntil(const std::function<bool()>& cond)
    {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            const int ready = WaitForMessage(m_client, 20000);
            if (ready < 0 || (ready > 0 && !HandleRFBServerMessage(m_client)))
                return false;
        }
        return true;
    }
    uint32_t pixel(int x, int y) const
    {
        // The viewer keeps its pixels in this machine's byte order.
        const uint8_t* p = m_client->frameBuffer + (static_cast<size_t>(y) * c_Width + x) * m_bytes;
        switch (m_bytes) {
        case 1:
            return p[0];
        case 2: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        default: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        }
    }
    // The viewer's pixel as 0xRRGGBB, whatever format it asked for.
    uint32_t rgb(int x, int y) const
    {
        const rfbPixelFormat& f = m_client->format;
        const uint32_t v = pixel(x, y);
        return ((v >> f.redShift) & f.redMax) << 16 | ((v >> f.greenShift) & f.greenMax) << 8
            | ((v >> f.blueShift) & f.blueMax);
    }
    // A screen colour as the viewer's depth keeps it.
    uint32_t reduced(uint32_t argb) const
    {
        const rfbPixelFormat& f = m_client->format;
        auto keep = [](uint32_t c, uint32_t max) { return c >> (8 - std::popcount(max)); };
        return keep((argb >> 16) & 0xFF, f.redMax) << 16 | keep((argb >> 8) & 0xFF, f.greenMax) << 8
            | keep(argb & 0xFF, f.blueMax);
    }
    // Where the viewer's picture differs from the served screen (-1: nowhere).
    int firstMismatch(TestHost& host) const
    {
        for (int y = 0; y < c_Height; ++y)
            for (int x = 0; x < c_Width; ++x)
                if (rgb(x, y) != reduced(host.pixel(x, y)))
                    return y * c_Width + x;
        return -1;
    }
    rfbClient* client() const { return m_client; }

    int frames = 0;

private:
    rfbClient* m_client = nullptr;
    int m_bytes = 4;
};

class ServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_scale = kvTimeScale();
        // Ticks of 250 ms; the 10 s handshake limit becomes 0.5 s.
        kvTimeScaleSet(0.05);
        timers.startThreads();
    }
    void TearDown() override
    {
        server.reset();
        kvTimeScaleSet(m_scale);
    }
    void start(const char* password, uint16_t maxConnect = 3)
    {
        settings.webPort = port;
        settings.webPassword = password;
        settings.webName = "Panel";
        settings.webMaxConnect = maxConnect;
        server = std::make_unique<SrfbServer>(&host, timers);
        server->init(settings);
    }

    double m_scale = 1;
    TimerManager timers;
    TestHost host;
    uint16_t port = freePort();
    SrfbSettings settings;
    std::unique_ptr<SrfbServer> server;
};

TEST_F(ServerTest, ListensOnLoopbackOnlyWithoutPassword)
{
    start("");
    EXPECT_EQ(server->boundAddress(), htonl(INADDR_LOOPBACK));
}

TEST_F(ServerTest, ListensOnAllAddressesWithPassword)
{
    start("secret");
    EXPECT_EQ(server->boundAddress(), htonl(INADDR_ANY));
    RawClient c(port);
    EXPECT_TRUE(c.connected);
}

TEST_F(ServerTest, DisabledOrPortZeroOpensNothing)
{
    settings.webEnable = 0;
    start("");
    EXPECT_EQ(server->boundAddress(), 0u);
    RawClient c(port);
    EXPECT_FALSE(c.connected);
}

// The accept thread and each client's receive thread take their priority and
// stack size from the thread option table and log them with their id.
TEST_F(ServerTest, ThreadsStartWithTheirOptions)
{
    struct Row {
        const char* name;
        uint32_t stackSize;
    };
    const Row rows[] = { { "tSrfbServer", 196608 }, { "SrfbTcpRx", 262144 } };
    ThreadInfo* options = ThreadInfo::instance();
    std::vector<std::pair<int, uint32_t>> before;
    for (const Row& row : rows) {
        const ThreadOption& old = options->getOption(row.name);
        before.emplace_back(old.priority(), old.stackSize());
        options->setOption(row.name, old.priority(), row.stackSize);
    }
    CategoryLogLines lines("desktop");
    start("");
    RawClient c(port);
    ASSERT_TRUE(c.connected);
    ASSERT_TRUE(eventually([&] { return server->connectCount() == 1; }));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_TRUE(lines.contains(std::string("Started thread[") + rows[i].name + "], tid["));
        EXPECT_TRUE(lines.contains("], priority[" + std::to_string(before[i].first) + "], stack size["
            + std::to_string(rows[i].stackSize) + "]"))
            << rows[i].name;
        options->setOption(rows[i].name, before[i].first, before[i].second);
    }
}

// The descriptor of this process that listens on port, or -1.
int listeningDescriptor(uint16_t port)
{
    for (int fd = 0; fd < 1024; ++fd) {
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_in a {};
        socklen_t length = sizeof a;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0
            && getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0 && a.sin_family == AF_INET
            && ntohs(a.sin_port) == port)
            return fd;
    }
    return -1;
}

// An accept that fails by itself (here: its socket shut from outside) ends
// the server: the socket is closed and the server is no longer running, so
// a new start opens it again.
TEST_F(ServerTest, AFailedAcceptEndsTheServer)
{
    CategoryLogLines lines("desktop");
    start("");
    ASSERT_TRUE(eventually([&] { return lines.contains("Web Control Server is running"); }));
    const int listening = listeningDescriptor(port);
    ASSERT_GE(listening, 0);
    struct stat socketFile { };
    ASSERT_EQ(fstat(listening, &socketFile), 0);
    ::shutdown(listening, SHUT_RDWR);
    ASSERT_TRUE(eventually([&] { return lines.contains("Web Control Server Exit"); }));
    EXPECT_FALSE(server->isRunning());
    EXPECT_LT(listeningDescriptor(port), 0);
    // Closed: the number is free, or taken by something else since.
    struct stat now { };
    EXPECT_TRUE(fstat(listening, &now) != 0 || now.st_ino != socketFile.st_ino) << "the socket stayed open";
    server->init(settings);
    EXPECT_TRUE(server->isRunning());
    RawClient again(port);
    EXPECT_TRUE(again.connected);
}

// Each count reported to the setup pages is followed by its debug lines.
TEST_F(ServerTest, TheCountIsReportedWithItsDebugLines)
{
    CategoryLogLines lines("debug");
    start("");
    ASSERT_TRUE(eventually([&] { return lines.contains("setGraphicUpdate disabled"); }));
    EXPECT_TRUE(lines.contains("SrfbServer:: CurConnect=0 AFTER APP SETUP INSTANCE"));
    RawClient c(port);
    ASSERT_TRUE(c.connected);
    ASSERT_TRUE(eventually([&] { return lines.contains("setGraphicUpdate enabled"); }));
    EXPECT_TRUE(lines.contains("SrfbServer:: CurConnect=1 AFTER APP SETUP INSTANCE"));
}

TEST_F(ServerTest, SilentClientIsDroppedAfterTheHandshakeLimit)
{
    start("");
    RawClient c(port);
    ASSERT_TRUE(c.connected);
    // The version arrives, then nothing more until the server gives up.
    EXPECT_EQ(c.readToClose(), 12);
    EXPECT_TRUE(eventually([&] { return server->connectCount() == 0; }));
    const std::vector<std::string> notices = host.noticesCopy();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], "P7WebControl 127.0.0.1 Start");
    EXPECT_EQ(notices[1], "P7WebControl 127.0.0.1 End");
    EXPECT_TRUE(eventually([&] {
        std::lock_guard lock(host.m);
        return host.observer == nullptr;
    }));
}

TEST_F(ServerTest, ClientOverTheLimitIsClosedAtOnce)
{
    start("", 1);
    RawClient first(port);
    ASSERT_TRUE(first.connected);
    ASSERT_TRUE(eventually([&] { return server->connectCount() == 1; }));
    RawClient second(port);
    ASSERT_TRUE(second.connected);
    EXPECT_EQ(second.readToClose(), 0);
    EXPECT_EQ(host.noticesCopy().size(), 1u);
}

TEST_F(ServerTest, WrongPasswordIsRefused)
{
    start("secret");
    Viewer viewer;
    EXPECT_FALSE(viewer.connect(port, "raw", "wrong"));
    EXPECT_TRUE(eventually([&] { return server->connectCount() == 0; }));
}

TEST_F(ServerTest, IdleClientsCannotHoldEverySlot)
{
    // The handshake limit is 1 s; the old limit of twelve 500 ms ticks would
    // outlast the clients' 5 s wait for the close.
    kvTimeScaleSet(0.1);
    start("secret", 3);
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(idle.back()->connected);
    }
    ASSERT_TRUE(eventually([&] { return server->connectCount() == 3; }));
    for (auto& client : idle)
        EXPECT_EQ(client->readToClose(), 12) << "an idle client was not dropped in time";
    EXPECT_TRUE(eventually([&] { return server->connectCount() == 0; }, 2s));
    Viewer viewer;
    EXPECT_TRUE(viewer.connect(port, "raw", "secret"));
}

TEST_F(ServerTest, AWrongVersionEndsTheConnectionAtOnce)
{
    kvTimeScaleSet(1.0);
    start("");
    RawClient c(port);
    ASSERT_TRUE(c.connected);
    c.sendText("GET /\r\n");
    // Within the client's 5 s wait, long before a 10 s handshake limit.
    EXPECT_EQ(c.readToClose(), 12);
    EXPECT_TRUE(eventually([&] { return server->connectCount() == 0; }, 2s));
}

TEST_F(ServerTest, EndedClientsLeaveTheirSlotsAtOnce)
{
    // Ticks of 5 s: only the immediate removal frees the slots in time.
    kvTimeScaleSet(1.0);
    start("", 3);
    {
        Viewer viewers[3];
        for (Viewer& v : viewers)
            ASSERT_TRUE(v.connect(port, "raw", nullptr));
        ASSERT_TRUE(eventually([&] { return server->connectCount() == 3; }));
    }
    EXPECT_TRUE(eventually([&] { return server->connectCount() == 0; }, 2s));
    Viewer again;
    EXPECT_TRUE(again.connect(port, "raw", nullptr));
    EXPECT_TRUE(eventually([&] { return server->connectCount() == 1; }, 2s));
}

// Two clients idle since they came expire on the same tick; the server
// removes one on that tick and the other on the next. The server's timer
// manager never runs here: the test gives the ticks.
TEST_F(ServerTest, TwoClientsExpiringTogetherGoOnConsecutiveTicks)
{
    TimerManager stopped;
    settings.webPort = port;
    settings.webMaxTimeout = 1;
    settings.webMaxConnect = 2;
    server = std::make_unique<SrfbServer>(&host, stopped);
    server->init(settings);
    Viewer viewers[2];
    // A frame shows that the server has finished the viewer's handshake.
    for (Viewer& v : viewers) {
        ASSERT_TRUE(v.connect(port, "raw", nullptr));
        ASSERT_TRUE(v.runUntil([&] { return v.frames > 0; }));
    }
    ASSERT_EQ(server->connectCount(), 2);
    const int ticks = SrfbServer::inactivityMinutes(1) * 12;
    for (int i = 1; i < ticks; ++i)
        server->timerDone(0);
    EXPECT_EQ(server->connectCount(), 2);
    server->timerDone(0);
    EXPECT_EQ(server->connectCount(), 1);
    server->timerDone(0);
    EXPECT_EQ(server->connectCount(), 0);
    server.reset();
}

struct ViewerRow {
    const char* name;
    const char* encoding;
    const char* password;
    int bitsPerSample = 8;
    int bytesPerPixel = 4;
};

class ServerViewer : public ServerTest, public testing::WithParamInterface<ViewerRow> { };

TEST_P(ServerViewer, SeesTheScreenAndItsChanges)
{
    start(GetParam().password);
    Viewer viewer;
    ASSERT_TRUE(viewer.connect(
        port, GetParam().encoding, GetParam().password, GetParam().bitsPerSample, GetParam().bytesPerPixel));
    EXPECT_EQ(viewer.client()->width, c_Width);
    EXPECT_EQ(viewer.client()->height, c_Height);
    EXPECT_STREQ(viewer.client()->desktopName, "Panel");
    ASSERT_TRUE(viewer.runUntil([&] { return viewer.frames > 0 && viewer.firstMismatch(host) < 0; }))
        << "first mismatch at " << viewer.firstMismatch(host);

    // A painted area reaches the viewer through the drawing engine's observer.
    const GfRect changed { 30, 20, 93, 61 };
    {
        std::lock_guard lock(host.m);
        for (int y = changed.top; y <= changed.bottom; ++y)
            for (int x = changed.left; x <= changed.right; ++x)
                host.screen.px(x, y) = 0xFF000000u | static_cast<uint32_t>(x * 3 << 16 | y * 5 << 8 | (x ^ y));
    }
    // The server joins the drawing engine once it has counted the client,
    // which may be after the first frame went out.
    GraphicUpdateInterface* observer = nullptr;
    EXPECT_TRUE(eventually([&] {
        std::lock_guard lock(host.m);
        observer = host.observer;
        return observer != nullptr;
    }));
    ASSERT_EQ(observer, server.get());
    observer->addInvalid(changed);
    observer->updateDone();
    EXPECT_TRUE(viewer.runUntil([&] { return viewer.firstMismatch(host) < 0; }))
        << "first mismatch at " << viewer.firstMismatch(host);
}

INSTANTIATE_TEST_SUITE_P(Rows, ServerViewer,
    testing::Values(ViewerRow { "raw", "raw", "" }, ViewerRow { "hextile", "hextile", "" },
        ViewerRow { "zrle", "zrle", "" }, ViewerRow { "rawPassword", "raw", "secret" },
        ViewerRow { "hextilePassword", "hextile", "secret" }, ViewerRow { "zrlePassword", "zrle", "secret" },
        ViewerRow { "raw16", "raw", "", 5, 2 }, ViewerRow { "hextile16", "hextile", "", 5, 2 },
        ViewerRow { "zrle16", "zrle", "", 5, 2 }, ViewerRow { "raw8", "raw", "", 2, 1 },
        ViewerRow { "hextile8", "hextile", "", 2, 1 }, ViewerRow { "zrle8", "zrle", "", 2, 1 }),
    [](const testing::TestParamInfo<ViewerRow>& row) { return std::string(row.param.name); });

} // namespace
