#include "media/IMXGstMediaManager.h"
#include "MediaTestSupport.h"
#include "SenderProcess.h"
#include "support/LoopbackPort.h"
#include "support/TempSysRoot.h"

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
    EXPECT_EQ(manager.getNumActiveDecoders(), 1);
    EXPECT_TRUE(mediatest::waitFor(
        [&] { return manager.isPlaying(GfString("remote://2"), nullptr); }, std::chrono::seconds(5)));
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
            const GfString url("remote://" + std::to_string(t));
            for (int i = 0; i < 3; ++i) {
                manager.subscribe(url, nullptr);
                manager.unsubscribe(url, nullptr);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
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
    EXPECT_TRUE(manager.subscribed(url, nullptr));
    EXPECT_TRUE(mediatest::waitFor([&] { return manager.isPlaying(url, nullptr); }, std::chrono::seconds(5)));
    MediaEvent unknown(3, url);
    manager.event(&unknown);
    manager.waitIdle();
    EXPECT_TRUE(manager.subscribed(url, nullptr));
}

TEST_F(MediaManager, UnknownSchemesDisabledBoxAndAbsentCameraSubscribeNothing)
{
    IMXGstMediaManager manager;
    for (const char* url : { "ftp://host/clip", "udp://169.254.11.12:5700", "cam://1", "icur://x" })
        manager.subscribe(GfString(url), nullptr);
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
    ASSERT_TRUE(mediatest::waitFor([&] { return manager.isPlaying(url, nullptr); }, std::chrono::seconds(15)));
    // A tick while frames arrive: the stream plays.
    ASSERT_TRUE(mediatest::waitFor(
        [&] { return manager.getStreamInfo(0).find(" frames 0,") == GfString::npos; }, std::chrono::seconds(15)));
    manager.timerDone(100);
    manager.waitIdle();
    EXPECT_EQ(manager.getStatistics().forcedRestarts, 0u);
    // The sender stops; what the pipeline buffered (up to 4 s) still shows,
    // then the frames stop: the count no longer moves.
    sender.reset();
    GfString info = manager.getStreamInfo(0);
    ASSERT_TRUE(mediatest::waitFor(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            const GfString now = manager.getStreamInfo(0);
            const bool still = now == info;
            info = now;
            return still;
        },
        std::chrono::seconds(15)));
    // Four ticks in a row without a new frame restart the stream; the first
    // tick after the stall may still count frames that arrived before it.
    int restartedAt = 0;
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

TEST_F(MediaManager, EventsAreCounted)
{
    IMXGstMediaManager manager;
    const GfString url("remote://1");
    for (uint32_t code :
        std::vector<uint32_t> { MediaEvent::StreamStart, MediaEvent::StreamStop, MediaEvent::StreamStart, 3 }) {
        MediaEvent event(code, url);
        manager.event(&event);
    }
    const IMXGstMediaManager::Statistics stats = manager.getStatistics();
    EXPECT_EQ(stats.decoderStart, 2u);
    EXPECT_EQ(stats.decoderStop, 1u);
    EXPECT_EQ(stats.decoderWarning, 0u);
    EXPECT_EQ(stats.decoderError, 0u);
}

} // namespace
