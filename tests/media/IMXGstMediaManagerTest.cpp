#include "MediaTestSupport.h"
#include "media/IMXGstMediaManager.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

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
    EXPECT_TRUE(mediatest::waitFor([&] { return manager.isPlaying(GfString("remote://2"), nullptr); },
        std::chrono::seconds(5)));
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

} // namespace
