/*
 * Drives IMXGstMediaManager from outside with subscriptions, media events and watchdog ticks, and
 * checks its decoders, counters, logs and snapshots. Requests go through a queue served by the
 * manager's own thread, so a test calls waitIdle() before it reads their result. An idle queue
 * does not mean a playing pipeline, so playback is polled for with eventually(). Watchdog tests
 * stop timer 100 and give its ticks by hand, which makes the number of ticks exact. The fixtures
 * save and restore the settings, log level, parser and hardware layer they replace, because these
 * are shared by the process.
 */
#include "media/IMXGstMediaManager.h"
#include "MediaTestSupport.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "event/SnapshotEvent.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageCacheManager.h"
#include "media/CameraSourceFactory.h"
#include "media/IMXTestDecoder.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "support/CommandRecorder.h"
#include "support/FakePhal.h"
#include "support/LogSink.h"
#include "support/LoopbackPort.h"
#include "support/SenderProcess.h"
#include "support/StartedThreadLine.h"
#include "support/TempSysRoot.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/State.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

struct UrlRow {
    const char* name;
    const char* url;
    bool stream;
};

class StreamUrls : public ::testing::TestWithParam<UrlRow> { };

TEST_P(StreamUrls, PatternDecides)
{
    mediatest::initGstreamer();
    IMXGstMediaManager manager;
    EXPECT_EQ(manager.isStreamUrl(GfString(GetParam().url)), GetParam().stream);
}

TEST(MediaManagerThread, ItsQueueRunsOnAThreadStartedByName)
{
    mediatest::initGstreamer();
    // The category is enabled and the sink attached before the manager exists, because the
    // manager's construction starts the thread and the line would otherwise be missed.
    Logger::Instance()->Enable("phal");
    LogSink lines;
    lines.attach(kvLogGetLogger("zev.phal"));
    IMXGstMediaManager manager;
    EXPECT_EQ(startedThreadsName(lines.lines(), "GSTMsgQ"), "GSTMsgQ");
    lines.detach(kvLogGetLogger("zev.phal"));
}

// "udp:/" and "httpx" have five characters and are refused, while "httpxy" has six and passes
// although it has no "://". The table pins that loose match, so a stricter pattern would change a
// row.
INSTANTIATE_TEST_SUITE_P(Table, StreamUrls,
    ::testing::Values(UrlRow { "FiveCharactersAreTooShort", "udp:/", false },
        UrlRow { "UdpWithAddress", "udp://10.0.0.1:5000", true }, UrlRow { "CameraNumber", "cam://1", true },
        UrlRow { "LocalNumber", "local://2", true }, UrlRow { "RtspIsNone", "rtsp://host/live", false },
        UrlRow { "HttpxTooShort", "httpx", false }, UrlRow { "HttpxyThroughTheLooseAlternative", "httpxy", true },
        UrlRow { "Remote", "remote://0", true }),
    [](const ::testing::TestParamInfo<UrlRow>& info) { return std::string(info.param.name); });

class MediaManager : public SysRootTest {
protected:
    void SetUp() override
    {
        mediatest::initGstreamer();
        mediatest::takeMediaCodes();
    }
    void TearDown() override { mediatest::takeMediaCodes(); }
};

TEST_F(MediaManager, OneRemoteSourceTheNewestWins)
{
    IMXGstMediaManager manager;
    manager.subscribe(GfString("remote://1"), nullptr);
    manager.subscribe(GfString("remote://2"), nullptr);
    manager.waitIdle();
    EXPECT_FALSE(manager.subscribed(GfString("remote://1")));
    EXPECT_TRUE(manager.subscribed(GfString("remote://2"), nullptr));
    // One and not two: the second remote source displaced the first although nobody unsubscribed
    // it.
    EXPECT_EQ(manager.getNumActiveDecoders(), 1);
    EXPECT_TRUE(
        eventually([&] { return manager.isPlaying(GfString("remote://2"), nullptr); }, std::chrono::seconds(5)));
    manager.unsubscribe(GfString("remote://2"), nullptr);
    manager.waitIdle();
    EXPECT_EQ(manager.getNumActiveDecoders(), 0);
}

TEST_F(MediaManager, RequestsFromSeveralThreadsRunInOrder)
{
    IMXGstMediaManager manager;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&manager, t] {
            // Four threads queue 4 x 3 x 2 = 24 requests in an unknown mix, and a subscription may
            // displace another thread's stream. Whatever the mix, the last subscription is still
            // followed by its own unsubscription, so no decoder can remain.
            const GfString url("remote://" + std::to_string(t));
            for (int i = 0; i < 3; ++i) {
                manager.subscribe(url, nullptr);
                manager.unsubscribe(url, nullptr);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Waiting comes after the joins. Before them the queue could be idle for a moment while a
    // thread still had requests to add.
    manager.waitIdle();
    // Each thread's unsubscription came after its subscription.
    EXPECT_EQ(manager.getNumActiveDecoders(), 0);
}

TEST_F(MediaManager, AnErrorRestartsTheStreamAndKeepsItsEntry)
{
    IMXGstMediaManager manager;
    const GfString url("remote://5");
    manager.subscribe(url, nullptr);
    manager.waitIdle();
    MediaEvent error(MediaEvent::StreamError, url);
    manager.event(&error);
    manager.waitIdle();
    // The restart replaces the running stream but not the subscription, so the user of the URL
    // need not ask again.
    EXPECT_TRUE(manager.subscribed(url, nullptr));
    EXPECT_TRUE(eventually([&] { return manager.isPlaying(url, nullptr); }, std::chrono::seconds(5)));
    // Code 3 is none of the codes the manager acts on, so the entry must stay as it is.
    MediaEvent unknown(3, url);
    manager.event(&unknown);
    manager.waitIdle();
    EXPECT_TRUE(manager.subscribed(url, nullptr));
}

TEST_F(MediaManager, UnknownSchemesDisabledBoxAbsentCameraAndOverlongUrlsSubscribeNothing)
{
    IMXGstMediaManager manager;
    // Each URL lacks something different, such as a known scheme, an enabled box or a camera. One
    // wait after the loop is enough because the requests run in order.
    for (const char* url : { "ftp://host/clip", "udp://169.254.11.12:5700", "cam://1", "icur://x" })
        manager.subscribe(GfString(url), nullptr);
    manager.waitIdle();
    EXPECT_EQ(manager.getNumActiveDecoders(), 0);
    // A URL too long for a decoder to keep whole.
    manager.subscribe(GfString("remote://0/" + std::string(300, 'x')), nullptr);
    manager.waitIdle();
    EXPECT_EQ(manager.getNumActiveDecoders(), 0);
    // A stop for a URL never subscribed is dropped.
    manager.stop(GfString("remote://9"), nullptr);
    manager.waitIdle();
    EXPECT_EQ(manager.getNumActiveDecoders(), 0);
}

TEST_F(MediaManager, AStalledUdpSenderIsRestartedOnTheFourthTick)
{
    const uint16_t port = freeLoopbackTcpPort();
    ASSERT_NE(port, 0);
    auto sender = std::make_unique<SenderProcess>(
        std::vector<std::string> { "gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "!",
            "video/x-raw,format=I420,width=160,height=120,framerate=25/1", "!", "avenc_mpeg4", "!", "mpegtsmux", "!",
            "udpsink", "host=127.0.0.1", "port=" + std::to_string(port) },
        sysroot.path("/tmp/sender.log"));
    IMXGstMediaManager manager;
    // The test gives the ticks itself.
    manager.timerStop(100);
    const GfString url("udp://127.0.0.1:" + std::to_string(port));
    manager.subscribe(url, nullptr);
    manager.waitIdle();
    ASSERT_TRUE(eventually([&] { return manager.isPlaying(url, nullptr); }, std::chrono::seconds(15)));
    // A tick while frames arrive: the stream plays.
    ASSERT_TRUE(eventually(
        [&] { return manager.printInfo(0).find(" frames 0,") == GfString::npos; }, std::chrono::seconds(15)));
    // This tick sees frames it had not seen before, so it records progress and begins no stall.
    manager.timerDone(100);
    manager.waitIdle();
    EXPECT_EQ(manager.getStatistics().forcedRestarts, 0u);
    // The sender stops; what the pipeline buffered (up to 4 s) still shows,
    // then the frames stop: the count no longer moves.
    sender.reset();
    GfString info = manager.printInfo(0);
    ASSERT_TRUE(eventually(
        [&] {
            // Two samples 1.5 s apart must be equal. A running stream at 25 frames a second would
            // show about 37 more frames in that time, so equal texts mean it has stopped.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            const GfString now = manager.printInfo(0);
            const bool still = now == info;
            info = now;
            return still;
        },
        std::chrono::seconds(15)));
    // Four ticks in a row without a new frame restart the stream; the first
    // tick after the stall may still count frames that arrived before it.
    int restartedAt = 0;
    // If frames arrived since the last tick, tick 1 still counts as progress, ticks 2 to 5 are the
    // four without any, and restartedAt is 5. If none did, ticks 1 to 4 suffice and it is 4. The
    // limit of six ends the loop when no restart comes, and the 0 left behind then fails the lower
    // bound.
    for (int tick = 1; tick <= 6 && restartedAt == 0; ++tick) {
        manager.timerDone(100);
        manager.waitIdle();
        if (manager.getStatistics().forcedRestarts == 1)
            restartedAt = tick;
    }
    EXPECT_GE(restartedAt, 4);
    EXPECT_LE(restartedAt, 5);
    // The restart keeps the subscription.
    EXPECT_TRUE(manager.subscribed(url, nullptr));
}

// The watchdog's tick, given by the test: with a decoder it rewrites the
// setup pages' stream list (address 1052, empty while nothing plays) and
// then logs the statistics; without one it does neither.
class MediaWatchdog : public MediaManager {
protected:
    void SetUp() override
    {
        MediaManager::SetUp();
        previousParser = CommandParser::m_pInstance;
        // The manager reaches the parser through this static pointer. Swapping in one that writes
        // to the recorder lets the test read the commands a tick sends.
        CommandParser::m_pInstance = &parser;
        debug.attach(kvLogGetLogger("zev.debug"));
        KvLogger* phal = kvLogGetLogger("zev.phal");
        // The old level is kept first; then the level is raised, since the Diag lines the tests
        // count would not be written at a lower one.
        phalLevel = kvLogGetLevel(phal);
        kvLogSetLevel(phal, 5);
        diag.attach(phal);
    }
    void TearDown() override
    {
        KvLogger* phal = kvLogGetLogger("zev.phal");
        diag.detach(phal);
        kvLogSetLevel(phal, phalLevel);
        debug.detach(kvLogGetLogger("zev.debug"));
        CommandParser::m_pInstance = previousParser;
        MediaManager::TearDown();
    }
    void tick(IMXGstMediaManager& manager)
    {
        manager.timerDone(100);
        // The order matters: the manager's thread must finish the tick and hand over its text
        // before drain() makes the parser process it. Reading the recorder earlier could miss the
        // last list.
        manager.waitIdle();
        parser.drain();
    }
    std::vector<std::string> streamLists()
    {
        std::vector<std::string> texts;
        for (const std::string& line : recorder.lines())
            if (line.rfind("S 0 1052 ", 0) == 0)
                texts.push_back(line);
        return texts;
    }
    // The log form of the statistics, one text from its heading on per tick.
    std::vector<std::string> statsBlocks()
    {
        std::vector<std::string> blocks;
        for (const std::string& line : debug.lines()) {
            // A heading opens a new block, and lines before the first heading are dropped. Other
            // debug lines that follow the statistics end up in the same block, so callers search a
            // block instead of comparing it whole.
            if (line.find("IMXGstMediaManager::Stats") != std::string::npos)
                blocks.emplace_back();
            if (!blocks.empty())
                blocks.back() += line + "\n";
        }
        return blocks;
    }

    cmdtest::Recorder recorder;
    // Declared after the recorder it points to, and so destroyed before it.
    CommandParser parser { &recorder, false };
    CommandParser* previousParser = nullptr;
    // The lines of Logger::Print.
    LogSink debug;
    // The lines of category phal, Diag and up.
    LogSink diag;
    int phalLevel = 2;
};

// A tick that finds a stream playing writes its running time and rates to
// the debug log, and the status line at Diag too.
TEST_F(MediaWatchdog, APlayingStreamsTickLogsItsRunningTime)
{
    const uint16_t port = freeLoopbackTcpPort();
    ASSERT_NE(port, 0);
    SenderProcess sender(std::vector<std::string> { "gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "!",
                             "video/x-raw,format=I420,width=160,height=120,framerate=25/1", "!", "avenc_mpeg4", "!",
                             "mpegtsmux", "!", "udpsink", "host=127.0.0.1", "port=" + std::to_string(port) },
        sysroot.path("/tmp/sender.log"));
    IMXGstMediaManager manager;
    manager.timerStop(100);
    const GfString url("udp://127.0.0.1:" + std::to_string(port));
    manager.subscribe(url, nullptr);
    manager.waitIdle();
    // Each tick finds a frame that the one before it did not.
    const auto tickOnNewFrames = [&] {
        const GfString before = manager.printInfo(0);
        EXPECT_TRUE(eventually(
            [&] {
                // Both conditions are needed: the text must have changed since the sample, and its
                // frame count must no longer be 0, as it is while the stream is starting. A tick
                // before that would find nothing to report as playing.
                const GfString now = manager.printInfo(0);
                return now != before && now.find(" frames 0,") == GfString::npos;
            },
            std::chrono::seconds(15)));
        tick(manager);
    };
    tickOnNewFrames();
    EXPECT_EQ(diag.count("Status update: decoders: 1 map entries (1) "), 1);
    EXPECT_EQ(debug.count("Status update: decoders: 1 map entries (1) "), 1);
    EXPECT_EQ(debug.count("totalSecs ("), 1) << ::testing::PrintToString(debug.lines());
    // The debug log and the Diag log share this beginning but not the rest, so one search text
    // serves both and ", qos: " tells them apart.
    const std::string known = "   Current known streams: " + std::string(url.c_str()) + ", framecount ";
    EXPECT_EQ(debug.countWith(known, ", qos: "), 1);
    EXPECT_EQ(diag.count(known), 1);
    EXPECT_EQ(diag.countWith(known, ", qos: "), 0) << "the Diag form has no QoS";
    // Once the stream has run a second, a tick sets a new longest time.
    EXPECT_TRUE(eventually(
        [&] {
            // The running time is counted in whole seconds, so the first ticks may find 0 and set
            // no new maximum. Ticking goes on until one does, which is why maxStreamTime is at
            // least 1 afterwards.
            tickOnNewFrames();
            return debug.count("Setting new totalSecs to ") >= 1;
        },
        std::chrono::seconds(15)));
    EXPECT_GE(manager.getStatistics().maxStreamTime, 1u);
    EXPECT_EQ(manager.getStatistics().forcedRestarts, 0u);
}

// The test picture counts the frames its sink shows, as a stream does: tick
// after tick (more than the four that restart a stalled stream) its count
// grows and nothing is restarted.
TEST_F(MediaWatchdog, TheTestPictureCountsItsShownFramesAndIsNotRestarted)
{
    IMXGstMediaManager manager;
    manager.timerStop(100);
    const GfString url("remote://0");
    manager.subscribe(url, nullptr);
    manager.waitIdle();
    for (int i = 0; i < 6; ++i) {
        // Sampled anew in every round, so that there is a new frame before each tick. Ticks given
        // faster than the picture advances would look like a stall and bring on the restart this
        // test excludes.
        const GfString before = manager.printInfo(0);
        ASSERT_TRUE(eventually(
            [&] {
                const GfString now = manager.printInfo(0);
                return now != before && now.find(" frames 0,") == GfString::npos;
            },
            std::chrono::seconds(15)))
            << "tick " << i << ": " << before.c_str();
        tick(manager);
    }
    EXPECT_EQ(manager.getStatistics().forcedRestarts, 0u);
    EXPECT_EQ(diag.count("out of patience - restarting"), 0);
}

TEST_F(MediaWatchdog, EveryTickWithADecoderSendsTheStreamListAndLogsTheStatistics)
{
    IMXGstMediaManager manager;
    manager.timerStop(100);
    tick(manager);
    EXPECT_TRUE(streamLists().empty()) << "no decoder, no text";
    EXPECT_TRUE(statsBlocks().empty());

    const uint16_t port = freeLoopbackTcpPort();
    ASSERT_NE(port, 0);
    // Nothing sends to the port: the stream never plays.
    manager.subscribe(GfString("udp://127.0.0.1:" + std::to_string(port)), nullptr);
    manager.waitIdle();
    // The stream shows no frame from the start, so these are the four idle ticks in a row. Block
    // 2, from the third tick, still reports 0 forced restarts, and block 3, from the fourth,
    // reports 1.
    for (int i = 0; i < 4; ++i)
        tick(manager);
    const std::vector<std::string> lists = streamLists();
    // Exactly four: the tick before the subscription sent nothing, and the later ones send the
    // list even though its text has not changed.
    ASSERT_EQ(lists.size(), 4u) << ::testing::PrintToString(recorder.lines());
    for (const std::string& list : lists)
        EXPECT_EQ(list, "S 0 1052 32767 id=8 text=") << "no stream plays: an empty list";
    const std::vector<std::string> blocks = statsBlocks();
    ASSERT_EQ(blocks.size(), 4u) << ::testing::PrintToString(debug.lines());
    EXPECT_NE(blocks[0].find("    current num decoders:    1"), std::string::npos) << blocks[0];
    EXPECT_NE(blocks[2].find("    ForcedRestarts:          0"), std::string::npos) << blocks[2];
    EXPECT_NE(blocks[3].find("    ForcedRestarts:          1"), std::string::npos)
        << "written after the tick's own restart: " << blocks[3];
    EXPECT_NE(blocks[3].find("activeEncoder:               "), std::string::npos) << blocks[3];
}

TEST_F(MediaManager, EventsAreCounted)
{
    IMXGstMediaManager manager;
    const GfString url("remote://1");
    for (uint32_t code :
        std::vector<uint32_t> { MediaEvent::StreamStart, MediaEvent::StreamStop, MediaEvent::StreamStart, 3 }) {
        // The event lives for one round of the loop and no wait follows, so event() must be done
        // with the object when it returns.
        MediaEvent event(code, url);
        manager.event(&event);
    }
    const IMXGstMediaManager::Statistics stats = manager.getStatistics();
    // Two starts and one stop are counted; the final code 3 moves none of the four counters.
    EXPECT_EQ(stats.decoderStart, 2u);
    EXPECT_EQ(stats.decoderStop, 1u);
    EXPECT_EQ(stats.decoderWarning, 0u);
    EXPECT_EQ(stats.decoderError, 0u);
}

// The snapshot flags posted to the application so far, in order (other
// events are dropped).
std::vector<int> takeSnapshotFlags()
{
    App* app = App::getInstance();
    // The marker is posted behind everything already queued. Reading up to it collects the earlier
    // flags and does not depend on what getNextEvent() does with an empty queue.
    app->postEvent(new MediaEvent(0xFEED, GfString("sentinel")));
    std::vector<int> flags;
    while (Event* event = app->getNextEvent()) {
        // The taker owns the event, so it is freed at the end of the round, also when the marker
        // breaks the loop.
        std::unique_ptr<Event> owned(event);
        if (auto* snapshot = dynamic_cast<SnapshotEvent*>(event))
            flags.push_back(snapshot->getSnapshot());
        if (auto* media = dynamic_cast<MediaEvent*>(event); media && media->getCode() == 0xFEED)
            break;
    }
    return flags;
}

class MediaSnapshots : public MediaManager {
protected:
    void SetUp() override
    {
        MediaManager::SetUp();
        // Called for its side effect: flags left by an earlier test must not appear in this one's
        // list.
        takeSnapshotFlags();
        LocalInfo* settings = LocalInfo::getInstance();
        m_keep = settings->get(&LocalRecord::videoSnapshotEnable);
        m_width = settings->get(&LocalRecord::screenWidth);
        m_height = settings->get(&LocalRecord::screenHeight);
        // The screen the windows are placed on.
        settings->setParameter(c_screenWidthKey, "800", nullptr);
        settings->setParameter(c_screenHeightKey, "480", nullptr);
    }
    void TearDown() override
    {
        LocalInfo* settings = LocalInfo::getInstance();
        settings->setParameter(c_screenWidthKey, std::to_string(m_width).c_str(), nullptr);
        settings->setParameter(c_screenHeightKey, std::to_string(m_height).c_str(), nullptr);
        settings->setVideoSnapshotEnable(m_keep != 0);
        takeSnapshotFlags();
        MediaManager::TearDown();
    }
    static void keepSnapshots(bool on) { LocalInfo::getInstance()->setVideoSnapshotEnable(on); }
    // A state of a button on the screen, so that its window has a size.
    struct Shown {
        Shown()
        {
            // Places the button at (16, 16) with a size of 160 x 120, well within the 800 x 480
            // screen set above. The unscaled setter keeps these numbers as they are, so the window
            // does not depend on a scale factor.
            for (const auto& [token, text] : { std::pair<int, const char*> { Model::Left, "16" }, { Model::Top, "16" },
                     { Model::Width, "160" }, { Model::Height, "120" } })
                button.setParameterNoScale(token, text, nullptr);
            button.addState(std::make_unique<State>(&button), 0);
        }
        State* state() { return button.getState(0); }
        Button button { nullptr };
    };
    // The URL plays in the state, then the state leaves it.
    static void playThenLeave(IMXGstMediaManager& manager, const GfString& url, State& state)
    {
        manager.subscribe(url, &state);
        // Leaving before playback would give no last frame and report a failure instead. A fatal
        // assertion returns from this helper alone, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(eventually([&] { return manager.isPlaying(url, &state); }, std::chrono::seconds(10)));
        manager.unsubscribe(url, &state);
        manager.waitIdle();
    }
    static GfString nameOf(const State& state, const char* url)
    {
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "snapshot-%p-", static_cast<const void*>(&state));
        return GfString(prefix) + url;
    }

private:
    static constexpr int c_screenWidthKey = 64;
    static constexpr int c_screenHeightKey = 65;
    uint16_t m_keep = 0;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
};

TEST_F(MediaSnapshots, UnsubscribingAPlayingStreamKeepsItsLastFrameForTheState)
{
    keepSnapshots(true);
    ASSERT_EQ(LocalInfo::getInstance()->get(&LocalRecord::videoSnapshotEnable), 1);
    IMXGstMediaManager manager;
    Shown shown;
    State& state = *shown.state();
    const GfString url("remote://0");
    ASSERT_NO_FATAL_FAILURE(playThenLeave(manager, url, state));
    // Flag 1 reports a kept picture; the other snapshot test gets 0 for a failure.
    EXPECT_EQ(takeSnapshotFlags(), (std::vector<int> { 1 }));
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    const int32_t key = cache->getImageKey(nameOf(state, "remote://0"), nullptr);
    GfImage* image = cache->getImage(key);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->hasPixels());
    EXPECT_GT(image->getWidth(), 0);
    // The mutex that goes with getImage() is released before the image is removed. Removal is
    // needed because the cache is shared by the process and the name holds the address of a state
    // that is about to go.
    cache->releaseImageMutex(image);
    cache->removeImage(key);
}

TEST_F(MediaSnapshots, WithoutSnapshotsOnlyAStreamNotPlayingReportsAFailure)
{
    keepSnapshots(false);
    IMXGstMediaManager manager;
    Shown shown;
    State& state = *shown.state();
    const GfString url("remote://0");
    ASSERT_NO_FATAL_FAILURE(playThenLeave(manager, url, state));
    // With the setting off, leaving a playing stream is no failure, so not even a 0 is posted.
    EXPECT_TRUE(takeSnapshotFlags().empty());
    // Unsubscribing what is gone, and from a state that does not show it.
    State other(nullptr);
    manager.subscribe(url, &state);
    manager.waitIdle();
    // The URL is subscribed, but not for this state. The request leaves the real subscription
    // alone and still posts flag 0, although snapshots are switched off.
    manager.unsubscribe(url, &other);
    manager.waitIdle();
    EXPECT_TRUE(manager.subscribed(url, &state));
    EXPECT_EQ(takeSnapshotFlags(), (std::vector<int> { 0 }));
}

class CameraPhal : public FakePhal {
public:
    // Together with the camera setting that the fixture switches on, this meets the hardware
    // conditions. What is left to decide in these tests is whether a camera factory is present.
    bool hasCamera() override { return true; }
};

class RecordingCameras : public CameraSourceFactory {
public:
    IMXDecoder* createCameraSource(const char* url) override
    {
        urls.emplace_back(url);
        // The raw pointer passes to the caller, since nothing here frees it. A test decoder plays
        // without a camera, so playback can be checked as well.
        return new IMXTestDecoder(url);
    }
    std::vector<std::string> urls;
};

class CameraSources : public MediaManager {
protected:
    void SetUp() override
    {
        MediaManager::SetUp();
        m_phal = PHALKeeper::getInstance()->phal();
        // The keeper now points to a member of this fixture, so TearDown must put the old pointer
        // back before the fixture is destroyed.
        PHALKeeper::getInstance()->setPhal(&phal);
        m_camera = LocalInfo::getInstance()->get(&LocalRecord::cameraEnable);
        LocalInfo::getInstance()->setCameraEnable(1);
    }
    void TearDown() override
    {
        LocalInfo::getInstance()->setCameraEnable(m_camera);
        PHALKeeper::getInstance()->setPhal(m_phal);
        MediaManager::TearDown();
    }
    CameraPhal phal;

private:
    PHAL* m_phal = nullptr;
    uint16_t m_camera = 0;
};

TEST_F(CameraSources, WithoutTheCameraLayerACameraSubscribesNothing)
{
    ASSERT_EQ(LocalInfo::getInstance()->get(&LocalRecord::cameraEnable), 1);
    IMXGstMediaManager manager;
    // Camera and setting are both there; the missing factory alone prevents a decoder.
    manager.subscribe(GfString("cam://0"), nullptr);
    manager.waitIdle();
    EXPECT_EQ(manager.getNumActiveDecoders(), 0);
    // The local test source needs no camera layer.
    manager.subscribe(GfString("local://1"), nullptr);
    manager.waitIdle();
    EXPECT_TRUE(manager.subscribed(GfString("local://1")));
}

TEST_F(CameraSources, TheCameraLayerMakesTheDecoderAndOneCameraPlaysBesideOneRemote)
{
    // Declared before the manager, which is given just a pointer to it, so the factory outlives
    // the manager.
    RecordingCameras cameras;
    IMXGstMediaManager manager;
    manager.setCameraSourceFactory(&cameras);
    State camera(nullptr);
    State remote(nullptr);
    manager.subscribe(GfString("remote://0"), &remote);
    manager.subscribe(GfString("cam://0"), &camera);
    manager.waitIdle();
    // The factory was asked once, for the camera URL; the remote source was made without it.
    EXPECT_EQ(cameras.urls, (std::vector<std::string> { "cam://0" }));
    EXPECT_TRUE(manager.subscribed(GfString("cam://0"), &camera));
    EXPECT_TRUE(manager.subscribed(GfString("remote://0"), &remote));
    EXPECT_TRUE(eventually([&] { return manager.isPlaying(GfString("cam://0"), &camera); }, std::chrono::seconds(10)));
    // An empty URL asks whether any such source is active, and a given URL asks about that one
    // alone.
    EXPECT_TRUE(manager.encoderIsActive(GfString()));
    EXPECT_TRUE(manager.encoderIsActive(GfString("cam://0")));
    EXPECT_TRUE(eventually([&] { return manager.decoderIsActive(GfString()); }, std::chrono::seconds(10)));
    EXPECT_FALSE(manager.decoderIsActive(GfString("udp://127.0.0.1:9")));
    // A second camera source replaces the first.
    manager.subscribe(GfString("icut://1"), &remote);
    manager.waitIdle();
    EXPECT_FALSE(manager.subscribed(GfString("cam://0")));
    EXPECT_TRUE(manager.subscribed(GfString("icut://1"), &remote));
    EXPECT_EQ(manager.getNumActiveDecoders(), 1);
    // The factory is withdrawn while its decoder still exists, which shows that the unsubscription
    // does not need it.
    manager.setCameraSourceFactory(nullptr);
    manager.unsubscribe(GfString("icut://1"), &remote);
    manager.waitIdle();
    EXPECT_EQ(manager.getNumActiveDecoders(), 0);
    EXPECT_FALSE(manager.encoderIsActive(GfString()));
}

} // namespace
