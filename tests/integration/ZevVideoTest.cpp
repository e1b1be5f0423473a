// Video on the running panel. A stream in a button: zev on the demo flips to
// the page "Video", whose button (240, 96, 320 x 240) names the test source
// "remote://0". The media manager plays the colour bars into the video plane
// behind the button, whose fill becomes the video's key colour, and fbshot
// shows the bars inside the page; "^SDM" pointing the button at a text that is
// no stream ends the stream and keeps its last frame as the button's
// snapshot. The page "VideoWindow" shows the same source in a digital video
// window, which reports the stream to the master and takes touches. The
// master's video commands reach the stream that plays.
#include "ZevPanelTest.h"
#include "support/LoopbackPort.h"
#include "support/ReadmeUdpSender.h"
#include "support/SenderProcess.h"

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sys/socket.h>

namespace {

bool near(GfRgb pixel, unsigned colour)
{
    return nearRgb(pixel, colour, 40);
}

// The bars of videotestsrc's first pattern, left to right: white, yellow,
// cyan, green, magenta, red, blue; seven bars across the window's upper part
// (the lower part holds moving noise).
constexpr unsigned c_bars[7] = { 0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF };
constexpr int c_barsHeight = 150;

class ZevVideo : public ZevPanelTest {
protected:
    static int barAt(int bar) { return bar * 320 / 7 + 320 / 14; }
    // The window's upper part once it steadily shows the first and the last
    // bar; empty when it does not in time.
    std::vector<GfRgb> steadyBars(const Area& window)
    {
        const std::string file = sysroot.path("/tmp/video.png");
        return steady(
            std::chrono::milliseconds(200), testDeadlineMs(60000), [&] { return shootArea(file, window); },
            [&](const std::vector<GfRgb>& shot) {
                return near(shot[40 * 320 + barAt(0)], c_bars[0]) && near(shot[40 * 320 + barAt(6)], c_bars[6]);
            });
    }
    void expectBars(const std::vector<GfRgb>& pixels)
    {
        for (int bar = 0; bar < 7; ++bar)
            EXPECT_TRUE(near(pixels[40 * 320 + barAt(bar)], c_bars[bar]))
                << "bar " << bar << std::hex << " 0x" << pixels[40 * 320 + barAt(bar)];
    }
    // The last custom event of this id once the master has it.
    VorpCodecPeer::Answer waitEvent(int id, int flag, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        VorpCodecPeer::Answer last;
        while (Clock::now() < end) {
            last = master->ask("master-last name=Custom_DM");
            if (last.ok && last.number("event_type") == id && last.number("event_flag") == flag)
                return last;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        last.ok = false;
        return last;
    }
    bool waitOutput(const std::string& text, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (output().find(text) == std::string::npos) {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }
};

TEST_F(ZevVideo, TestPatternPlaysInsideTheButton)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    command("PAGE-Video");

    const Area window { 240, 96, 320, c_barsHeight };
    const std::vector<GfRgb> pixels = steadyBars(window);
    if (const char* keep = std::getenv("ZEV_KEEP_SHOTS"))
        std::system((std::string(ZEV_BIN_DIR) + "/fbshot '" + keep + "/video-page.png'").c_str());
    ASSERT_FALSE(pixels.empty()) << output();
    expectBars(pixels);
    EXPECT_NE(output().find("IMXTestDecoder created.  Activating to detect stream"), std::string::npos);
    // The media watchdog's tick (every 4 s) ends with the statistics in the log.
    EXPECT_TRUE(waitOutput("    current num decoders:    1", testDeadlineMs(30000))) << output();

    // A text that is no stream: the button leaves the stream and its decoder
    // goes (the demo keeps snapshots, so the last picture stays in place).
    command("^SDM-60,0,none");
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(30000));
    while (output().find("~IMXTestDecoder") == std::string::npos && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(output().find("IMXGstMediaManager::unsubscribe Unsubscribing URL remote://0"), std::string::npos);
    EXPECT_NE(output().find("~IMXTestDecoder"), std::string::npos) << output();
    // The button keeps the last frame as its snapshot and draws it.
    EXPECT_NE(output().find("Unique snapshot name: snapshot-"), std::string::npos) << output();
    const std::vector<GfRgb> kept = steadyBars(window);
    ASSERT_FALSE(kept.empty()) << output();
    expectBars(kept);
}

TEST_F(ZevVideo, VideoWindowShowsItsSourceReportsItAndTakesTouches)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    command("PAGE-VideoWindow");
    const std::vector<GfRgb> pixels = steadyBars(Area { 240, 96, 320, c_barsHeight });
    ASSERT_FALSE(pixels.empty()) << output();
    expectBars(pixels);
    // The page around the window as the project draws it: the background,
    // the title, the back button. The window's lower part is moving noise.
    const std::string file = sysroot.path("/tmp/video-window.png");
    int width = 0;
    int height = 0;
    std::vector<GfRgb> screen = shoot(file, &width, &height);
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 480);
    for (int y = 96 + c_barsHeight; y < 96 + 240; ++y)
        for (int x = 240; x < 240 + 320; ++x)
            screen[y * width + x] = 0xFF000000;
    EXPECT_TRUE(golden::matches("integration/demo_video_window.png", screen.data(), width, height, width * 4, 8));

    // The master hears of the stream in the window: event 768, started.
    const VorpCodecPeer::Answer started = waitEvent(768, 1, testDeadlineMs(20000));
    ASSERT_TRUE(started.ok) << output();
    EXPECT_EQ(started["text"], hexOf("remote://0"));

    // A touch on the video pushes the window's channel.
    touch(400, 216, true);
    ASSERT_TRUE(waitMaster("log=rx:InputChannelON_DM", testDeadlineMs(10000))) << output();
    auto push = ask("master-last name=InputChannelON_DM");
    EXPECT_EQ(push.number("channel"), 62);
    EXPECT_EQ(push.number("port"), 1);
    touch(400, 216, false);
    ASSERT_TRUE(waitMaster("log=rx:InputChannelOFF_DM", testDeadlineMs(10000))) << output();
    EXPECT_EQ(ask("master-last name=InputChannelOFF_DM").number("channel"), 62);

    // Leaving the page stops the stream; the master hears of that too.
    command("PAGE-Home");
    ASSERT_TRUE(waitEvent(768, 2, testDeadlineMs(20000)).ok) << output();
}

TEST_F(ZevVideo, VideoCommandsReachThePlayingStream)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    command("PAGE-Video");
    ASSERT_FALSE(steadyBars(Area { 240, 96, 320, c_barsHeight }).empty()) << output();
    // Audio first, then video.
    command("^DMM-1,0,remote://0");
    ASSERT_TRUE(waitOutput("IMXGstMediaManager::muteVideo Unmuting video of remote://0", testDeadlineMs(20000)))
        << output();
    const std::string log = output();
    const auto audio = log.find("IMXGstMediaManager::muteAudio Muting audio of remote://0");
    ASSERT_NE(audio, std::string::npos);
    EXPECT_LT(audio, log.find("IMXGstMediaManager::muteVideo Unmuting video of remote://0"));
    // Video calls and the picture viewer: services this host's program does
    // not install; the commands are taken and do nothing.
    for (const char* text : { "^VCS-127.0.0.1,9000", "^VCE", "^PIC-1", "^PIC-0" })
        command(text);
    // A camera source without the camera layer: logged, no video.
    command("^SDM-60,0,cam://0");
    ASSERT_TRUE(waitOutput("cam://0", testDeadlineMs(20000)));
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
    auto cameraLogged = [&] {
        const std::string now = output();
        return now.find("No camera for cam://0") != std::string::npos
            || now.find("Unknown video/media type: cam://0") != std::string::npos;
    };
    while (!cameraLogged() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(cameraLogged()) << output();
    for (const char* id : { "194", "195", "278", "287" })
        EXPECT_EQ(output().find(std::string("unhandled command ") + id), std::string::npos) << id;
    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The media watchdog (a tick every 4 s, a restart after three ticks without a
// new frame) sees the frames that reach the screen: through five ticks of the
// playing bars no forced restart, and the stream's frame count grows.
TEST_F(ZevVideo, TheWatchdogCountsTheShownFramesAndRestartsNothing)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    command("PAGE-Video");
    ASSERT_FALSE(steadyBars(Area { 240, 96, 320, c_barsHeight }).empty()) << output();

    // The statistics that end each tick.
    const std::string tick = "IMXGstMediaManager::Stats";
    const auto ticks = [&] {
        const std::string log = output();
        size_t found = 0;
        for (size_t at = log.find(tick); at != std::string::npos; at = log.find(tick, at + 1))
            ++found;
        return found;
    };
    const size_t first = ticks();
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(60000));
    while (ticks() < first + 5 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_GE(ticks(), first + 5) << output();

    const std::string log = output();
    EXPECT_EQ(log.find("out of patience - restarting"), std::string::npos) << log;
    EXPECT_EQ(log.find("ForcedRestarts:          1"), std::string::npos);
    std::vector<unsigned long> counts;
    // Each tick's line of the stream (the debug one, with the QoS count).
    const std::regex known("Current known streams: remote://0, framecount ([0-9]+),[^\\n]*, qos:");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), known); it != std::sregex_iterator(); ++it)
        counts.push_back(std::stoul((*it)[1]));
    ASSERT_GE(counts.size(), 5u) << log;
    for (size_t i = 1; i < counts.size(); ++i)
        EXPECT_GT(counts[i], counts[i - 1]) << "tick " << i;
}

// README's UDP sender for the video page, joined while it runs, as an
// integrator does it: the bars play, then the button is pointed at a stream
// that has been sending for a while. The stream's first frames, and whatever
// only they carry, go to a socket of the test; the button must still show
// the stream: the watchdog's count of its shown frames grows from tick to
// tick, and no restart is forced.
TEST_F(ZevVideo, TheButtonJoinsTheReadmesRunningUdpStream)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    command("PAGE-Video");
    ASSERT_FALSE(steadyBars(Area { 240, 96, 320, c_barsHeight }).empty()) << output();

    const uint16_t port = freeLoopbackPort(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    const int early = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(early, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(early, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    std::vector<std::string> args = readmeUdpSender(port);
    ASSERT_GT(args.size(), 4u) << "README.md gives no UDP sender";
    args.insert(args.begin() + 1, "-q");
    SenderProcess sender(args, sysroot.path("/tmp/sender.log"));
    ASSERT_TRUE(sender.started());
    // The first 100 datagrams: a few seconds of bars.
    int received = 0;
    const auto sending = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
    while (received < 100 && Clock::now() < sending) {
        pollfd ready { early, POLLIN, 0 };
        char datagram[2048];
        if (::poll(&ready, 1, 200) == 1 && ::recv(early, datagram, sizeof datagram, 0) > 0)
            ++received;
    }
    ::close(early);
    ASSERT_EQ(received, 100) << sysroot.read("/tmp/sender.log");

    const std::string url = "udp://127.0.0.1:" + std::to_string(port);
    command("^SDM-60,0," + url);
    const std::regex known("Current known streams: " + url + ", framecount ([0-9]+),[^\\n]*, qos:");
    const auto shownCounts = [&] {
        const std::string log = output();
        std::vector<unsigned long> counts;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), known); it != std::sregex_iterator(); ++it)
            counts.push_back(std::stoul((*it)[1]));
        return counts;
    };
    // Two ticks of the watchdog (4 s apart) that count shown frames of it.
    const auto growing = [](const std::vector<unsigned long>& counts) {
        return counts.size() >= 2 && counts[counts.size() - 2] > 0 && counts.back() > counts[counts.size() - 2];
    };
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(60000));
    std::vector<unsigned long> counts = shownCounts();
    while (!growing(counts) && Clock::now() < end && zev->wait(std::chrono::milliseconds(0)) == -1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        counts = shownCounts();
    }
    ASSERT_TRUE(growing(counts)) << output() << sysroot.read("/tmp/sender.log");
    EXPECT_EQ(output().find("out of patience - restarting"), std::string::npos) << output();
}

} // namespace
