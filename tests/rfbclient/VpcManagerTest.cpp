// The connection manager's table: keys, refusing a second view of the same
// desktop, reviving an entry being removed, deleting a removed one within one
// check; and the virtual-PC view's scale and coordinate maps.
#include "rfbclient/VpcManager.h"
#include "event/ChannelDispatcher.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/VirtualPc.h"
#include "rfbclient/VirtualPcView.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port nobody listens on: connection attempts fail at once.
unsigned closedPort()
{
    // The zeroed sin_port makes bind pick a free port, which getsockname reads back. The socket is
    // bound but does not listen.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

// A loopback listener that never speaks: an attempt stays in its handshake.
struct SilentServer {
    SilentServer()
    {
        // The kernel completes connections into the listen backlog without an accept, so a client
        // gets its TCP connection and then waits for a greeting that does not come.
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(fd); }
    int fd = -1;
    unsigned port = 0;
};

// Polls up to 500 times, 10 ms apart, so about 5 s in all. A state that lasts less than one pause
// can be missed; wait for one that stays.
bool waitState(RfbBuffer* buffer, int state)
{
    for (int i = 0; i < 500; ++i) {
        if (buffer->state() == state)
            return true;
        usleep(10000);
    }
    return false;
}

// The button's geometry as the page reader gives it.
void place(VirtualPc& model, int l, int t, int w, int h)
{
    // The text made by to_string is a temporary that lives until the call returns. A view takes up
    // the new geometry in calcRect, which the tests call afterwards.
    model.setParameter(Model::Left, std::to_string(l).c_str(), nullptr, 256, 256);
    model.setParameter(Model::Top, std::to_string(t).c_str(), nullptr, 256, 256);
    model.setParameter(Model::Width, std::to_string(w).c_str(), nullptr, 256, 256);
    model.setParameter(Model::Height, std::to_string(h).c_str(), nullptr, 256, 256);
}

} // namespace

TEST(VpcManager, KeyIsHostFollowedByThePort)
{
    // The decimal port follows the host with no separator between them.
    EXPECT_EQ(std::string(VpcManager::key("10.1.2.3", 5900).c_str()), "10.1.2.35900");
}

TEST(VpcManager, ASecondLogonOfTheSameDesktopIsRefusedUntilTheFirstLogsOff)
{
    VpcManager manager(ChannelDispatcher::getInstance());
    const unsigned port = closedPort();
    EXPECT_TRUE(manager.canLogon("127.0.0.1", port));
    // Nothing listens on the port, yet a buffer comes back: the entry in the table refuses the
    // second logon, not a live connection.
    RfbBuffer* buffer = manager.connectRfb("127.0.0.1", port, "", 24, 0, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_FALSE(manager.canLogon("127.0.0.1", port)) << "the same host and port";
    EXPECT_TRUE(manager.canLogon("127.0.0.1", port + 1)) << "another port";
    EXPECT_TRUE(manager.canLogon("127.0.0.2", port)) << "another host";
    manager.disconnectRfb("127.0.0.1", port);
    EXPECT_FALSE(manager.canLogon("127.0.0.1", port)) << "an idle entry still belongs to its view";
    manager.removeRfb("127.0.0.1", port);
    // The pair is free again as soon as removal is requested; the test does not call
    // checkConnection for it.
    EXPECT_TRUE(manager.canLogon("127.0.0.1", port)) << "an entry being removed";
}

TEST(VpcManager, ALogonAfterADisconnectRevivesTheIdleEntryWithItsBuffer)
{
    // Declared before the manager so that it is destroyed after it, and the listener outlives the
    // connection attempt.
    SilentServer server;
    VpcManager manager(ChannelDispatcher::getInstance());
    RfbBuffer* first = manager.connectRfb("127.0.0.1", server.port, "", 24, 0, nullptr);
    // The disconnect below is meant to meet an attempt that is still running, so the test waits
    // for that state first.
    ASSERT_TRUE(waitState(first, RfbBuffer::c_stateAttempting)) << first->state();
    manager.disconnectRfb("127.0.0.1", server.port);
    // An idle entry counts down 60 checks before it goes.
    manager.checkConnection();
    // Two checks are far from the 60, so the entry must still be there.
    manager.checkConnection();
    EXPECT_EQ(manager.entryCount(), 1u);
    // The last arguments differ from the first call, 16 and 1 instead of 24 and 0, yet the same
    // pointer must come back: the entry is reused and not replaced.
    RfbBuffer* again = manager.connectRfb("127.0.0.1", server.port, "", 16, 1, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_FALSE(manager.canLogon("127.0.0.1", server.port));
    EXPECT_EQ(manager.entryCount(), 1u);
}

TEST(VpcManager, ARemovedEntryIsDeletedWithinOneCheck)
{
    VpcManager manager(ChannelDispatcher::getInstance());
    const unsigned port = closedPort();
    RfbBuffer* buffer = manager.connectRfb("127.0.0.1", port, "", 24, 0, nullptr);
    ASSERT_NE(buffer, nullptr);
    manager.removeRfb("127.0.0.1", port);
    // The thread may check first; either way one check is enough.
    for (int i = 0; i < 100 && manager.entryCount() != 0; ++i) {
        // A check that finds the attempt still ending leaves the entry in place, so the loop tries
        // again, for about 2 s at most.
        manager.checkConnection();
        if (manager.entryCount() != 0)
            usleep(20000); // a refused attempt still ending
    }
    EXPECT_EQ(manager.entryCount(), 0u);
    // With a wait of 0 this succeeds only if the signal has been given already.
    EXPECT_TRUE(manager.waitEntryRemoved(0)) << "the removal is signalled";
    EXPECT_EQ(manager.getBuffer("127.0.0.1", port), nullptr);
    // Follows getBuffer here although the lookup gave null.
    manager.giveMutexData();
}

TEST(VpcManager, ARemovalWithoutEntryIsSignalledAtOnce)
{
    VpcManager manager(ChannelDispatcher::getInstance());
    manager.removeRfb("127.0.0.1", closedPort());
    // Nothing was connected under this key; a caller that waits for the removal must still get its
    // signal.
    EXPECT_TRUE(manager.waitEntryRemoved(0));
}

// scale is in 1/256, so 256 is full size. viewPoint is a position in the view and remotePoint the
// desktop pixel it must map to.
struct ScaleRow {
    const char* name;
    int remoteW, remoteH;
    int viewW, viewH;
    bool fit;
    int scale;
    GfPoint viewPoint;
    GfPoint remotePoint;
};

class VirtualPcScale : public ::testing::TestWithParam<ScaleRow> { };

TEST_P(VirtualPcScale, ScaleAndMaps)
{
    const ScaleRow& row = GetParam();
    VirtualPc model(nullptr);
    model.setParameter(VirtualPc::ScaleToFitToken, row.fit ? "1" : "0", nullptr, 256, 256);
    place(model, 0, 0, row.viewW, row.viewH);
    VirtualPcView view(&model, nullptr);
    // calcRect takes the geometry from the model and calcScale fits the picture into it, so the
    // order matters.
    view.calcRect();
    RfbBuffer buffer("host", 5900);
    // Gives the buffer a picture size without any connection.
    ASSERT_TRUE(buffer.resize(row.remoteW, row.remoteH));
    view.calcScale(&buffer);
    // The smaller ratio wins: the first row has 640 * 256 / 1280 = 128 by width and 120 by height.
    // The result is capped at 256, where the small desktop would otherwise reach 640 * 256 / 320 =
    // 512.
    EXPECT_EQ(view.getScale(), row.scale);
    // At scale 120 the plain inverse of (300, 240) is 300 * 256 / 120 = 640 and 240 * 256 / 120 =
    // 512; the expected pixel is one less in each direction, (639, 511). At 256 the point comes
    // back unchanged.
    const GfPoint p = view.mapToRemote(row.viewPoint);
    EXPECT_EQ(p.x, row.remotePoint.x);
    EXPECT_EQ(p.y, row.remotePoint.y);
}

// 1280 x 1024 in 640 x 480: the height decides, 480 * 256 / 1024 = 120.
INSTANTIATE_TEST_SUITE_P(Rows, VirtualPcScale,
    ::testing::Values(ScaleRow { "FitShrinksByTheHeight", 1280, 1024, 640, 480, true, 120, { 300, 240 }, { 639, 511 } },
        ScaleRow { "WithoutFitTheTopLeftIsShown", 1280, 1024, 640, 480, false, 256, { 300, 240 }, { 300, 240 } },
        ScaleRow { "ASmallDesktopIsNeverEnlarged", 320, 240, 640, 480, true, 256, { 10, 20 }, { 10, 20 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VirtualPcView, ADirtyRemoteAreaMapsIntoTheViewGrownAndClipped)
{
    VirtualPc model(nullptr);
    model.setParameter(VirtualPc::ScaleToFitToken, "1", nullptr, 256, 256);
    // The view is away from the origin, so a result that lacks the view's offset fails.
    place(model, 100, 50, 640, 480);
    VirtualPcView view(&model, nullptr);
    view.calcRect();
    RfbBuffer buffer("host", 5900);
    ASSERT_TRUE(buffer.resize(1280, 1024));
    view.calcScale(&buffer);
    // (64 * 120) >> 8 = 30, ((127 * 120) >> 8) + 1 = 60; one more each side.
    const GfRect r = view.mapToScreen(GfRect { 64, 64, 127, 127 });
    EXPECT_EQ(r.left, 100 + 29);
    EXPECT_EQ(r.top, 50 + 29);
    EXPECT_EQ(r.right, 100 + 61);
    EXPECT_EQ(r.bottom, 50 + 61);
    // Rectangles include their right and bottom pixels, so this is the whole desktop. Growing
    // moves the left and top edges to -1, and clipping brings them back to the view's own corner.
    const GfRect whole = view.mapToScreen(GfRect { 0, 0, 1279, 1023 });
    EXPECT_EQ(whole.left, 100);
    EXPECT_EQ(whole.top, 50);
    // The picture is 600 wide: ((1279 * 120) >> 8) + 1 + 1 grown; 481 high, clipped to 480.
    EXPECT_EQ(whole.right, 100 + 601);
    // (1023 * 120) >> 8 = 479, and 1 + 1 more gives 481; the last row of a view 480 high is 479,
    // so the bottom is 50 + 479.
    EXPECT_EQ(whole.bottom, 529) << "clipped to the view";
}

// Each update the buffer hands the view is mapped at the scale of the
// picture it comes from, also before the view has drawn that picture.
TEST(VirtualPcView, AnUpdateRescalesForItsPicture)
{
    VirtualPc model(nullptr);
    model.setParameter(VirtualPc::ScaleToFitToken, "1", nullptr, 256, 256);
    place(model, 0, 0, 640, 480);
    VirtualPcView view(&model, nullptr);
    view.calcRect();
    RfbBuffer buffer("host", 5900);
    ASSERT_TRUE(buffer.resize(1280, 1024));
    buffer.attachView(&view);
    // Attaching alone has set the scale; the test has not called calcScale.
    EXPECT_EQ(view.getScale(), 120);
    ASSERT_TRUE(buffer.resize(320, 240));
    buffer.updateView();
    // The smaller picture fits unscaled. A view that kept its old 120 would place the update
    // wrongly.
    EXPECT_EQ(view.getScale(), 256);
    // The buffer holds a pointer to a local view, so it is taken back while both still exist.
    buffer.detachView(&view);
}

#include "rfbclient/VirtualPcKeys.h"

namespace {

// A symbol of 0 means that the code has none of its own.
struct KeyRow {
    const char* name;
    int code;
    uint32_t symbol;
};

class VirtualPcKeyCodes : public ::testing::TestWithParam<KeyRow> { };

TEST_P(VirtualPcKeyCodes, GiveTheirSymbol)
{
    EXPECT_EQ(VirtualPcKeys::symbolOfKeyCode(GetParam().code), GetParam().symbol);
}

// F1 to F10 run in step, 59 + 9 = 68 and 0xFFBE + 9 = 0xFFC7. F11 jumps to code 87 while its
// symbol simply follows as 0xFFC8, so there are rows on both sides of the gap.
INSTANTIATE_TEST_SUITE_P(Rows, VirtualPcKeyCodes,
    ::testing::Values(KeyRow { "Esc", 1, 0xFF1B }, KeyRow { "F1", 59, 0xFFBE }, KeyRow { "F5", 63, 0xFFC2 },
        KeyRow { "F10", 68, 0xFFC7 }, KeyRow { "F11", 87, 0xFFC8 }, KeyRow { "F12", 88, 0xFFC9 },
        KeyRow { "PrintScreen", 99, 0xFD1D }, KeyRow { "Delete", 111, 0xFFFF }, KeyRow { "RightMeta", 126, 0xFFEC },
        KeyRow { "LetterSendsItsCharacter", 30, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// A class of its own, although the row type is the same: GoogleTest runs each row of a suite
// through every TEST_P of that suite, and the two code tables must not mix.
class VirtualPcKeypadCodes : public ::testing::TestWithParam<KeyRow> { };

TEST_P(VirtualPcKeypadCodes, GiveTheirSymbol)
{
    EXPECT_EQ(VirtualPcKeys::symbolOfKeypadCode(GetParam().code), GetParam().symbol);
}

INSTANTIATE_TEST_SUITE_P(Rows, VirtualPcKeypadCodes,
    ::testing::Values(KeyRow { "Space", 202, 0x20 }, KeyRow { "Enter", 203, 0xFF0D },
        KeyRow { "Backspace", 208, 0xFF08 }, KeyRow { "Escape", 218, 0xFF1B }, KeyRow { "Insert", 219, 0xFF63 },
        KeyRow { "UnknownHasNone", 210, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(VirtualPcKeys, AccentedCharactersHaveTheirCompanion)
{
    EXPECT_EQ(VirtualPcKeys::companionOfCharacter(224), 133u);
    EXPECT_EQ(VirtualPcKeys::companionOfCharacter(232), 138u);
    EXPECT_EQ(VirtualPcKeys::companionOfCharacter(233), 130u);
    EXPECT_EQ(VirtualPcKeys::companionOfCharacter(252), 129u);
    // A plain letter has no companion, which is reported as 0.
    EXPECT_EQ(VirtualPcKeys::companionOfCharacter('e'), 0u);
}

#include "event/VORPNotification.h"

#include <functional>

namespace {

// An element of one port-0 channel that counts what reaches it.
struct ChannelWatch : VORPNotification {
    // Counts each call whatever the state, so a channel that is set and put straight back is
    // noticed too.
    void channelState(uint16_t, uint16_t, int) override { ++told; }
    int told = 0;
};

// before is the state the action would change if it had an effect: 0 where a key press would light
// the channel, 1 where a release would clear it.
struct FeedbackRow {
    const char* name;
    uint16_t channel;
    uint8_t before;
    std::function<void(VirtualPcView&)> act;
};

class VirtualPcFeedback : public ::testing::TestWithParam<FeedbackRow> { };

// An on-screen keyboard code lights its feedback only while the desktop is
// connected, and a spare control channel's release is only logged.
TEST_P(VirtualPcFeedback, LeavesTheChannel)
{
    const FeedbackRow& row = GetParam();
    VirtualPc model(nullptr);
    place(model, 0, 0, 100, 100);
    VirtualPcView view(&model, nullptr);
    view.calcRect();
    // The dispatcher is shared by the whole process, so what this test registers or sets stays for
    // later tests unless it is undone.
    ChannelDispatcher* channels = ChannelDispatcher::getInstance();
    ChannelWatch watch;
    channels->registerElement(&watch, 0, row.channel);
    channels->setChannel(0, row.channel, row.before, nullptr);
    // Registering and the initial setChannel may already have told the watch; only calls made
    // during the action count.
    watch.told = 0;
    row.act(view);
    EXPECT_EQ(channels->getChannelState(0, row.channel), row.before);
    EXPECT_EQ(watch.told, 0);
    // The checks above are EXPECT and not ASSERT, so this is reached after a failure as well;
    // otherwise the dispatcher would keep a pointer to a dead local.
    channels->unregisterElement(&watch, 0, row.channel);
    channels->setChannel(0, row.channel, 0, nullptr);
}

// Each lambda passes the view the same number that the row watches as its channel.
INSTANTIATE_TEST_SUITE_P(Rows, VirtualPcFeedback,
    ::testing::Values(FeedbackRow { "UnknownKeypadCodeWithoutDesktop", 210, 0,
                          [](VirtualPcView& v) { v.textInput(210, true, GfString()); } },
        FeedbackRow { "EnterWithoutDesktop", 203, 0, [](VirtualPcView& v) { v.textInput(203, true, GfString()); } },
        FeedbackRow { "SpareChannelReleased", 324, 1, [](VirtualPcView& v) { v.userInput(324, 0, GfString()); } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
