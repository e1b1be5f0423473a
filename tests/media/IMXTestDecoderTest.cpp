#include "media/IMXTestDecoder.h"
#include "MediaTestSupport.h"
#include "graphics/GfImage.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Codes = std::vector<uint32_t>;

struct PatternRow {
    const char* name;
    const char* url;
    int pattern;
};

class TestPatternUrls : public ::testing::TestWithParam<PatternRow> { };

TEST_P(TestPatternUrls, PatternComesFromTheUrl)
{
    mediatest::initGstreamer();
    IMXTestDecoder decoder(GetParam().url);
    EXPECT_EQ(decoder.getPattern(), GetParam().pattern);
    EXPECT_STREQ(decoder.getServer(), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(Table, TestPatternUrls,
    ::testing::Values(PatternRow { "RemoteThree", "remote://3", 3 }, PatternRow { "LocalTwelve", "local://12", 12 },
        PatternRow { "LocalWithoutNumber", "local://", 0 }, PatternRow { "CapitalLocal", "Local://5", 0 },
        PatternRow { "CapitalRemote", "Remote://4", 0 }, PatternRow { "OtherScheme", "udp://1.2.3.4:5", 0 }),
    [](const ::testing::TestParamInfo<PatternRow>& info) { return std::string(info.param.name); });

// A decoder whose kept frame the test can read.
class OpenTestDecoder : public IMXTestDecoder {
public:
    using IMXTestDecoder::IMXTestDecoder;
    GstSample* lastSample() const { return m_lastBuffer; }
};

class TestDecoder : public SysRootTest {
protected:
    void SetUp() override
    {
        mediatest::initGstreamer();
        mediatest::emulateScreen();
        mediatest::takeMediaCodes();
    }
    void TearDown() override { mediatest::takeMediaCodes(); }

    // Waits until the plane shows something other than black at x, y.
    bool planeLit(int x, int y)
    {
        return eventually([&] { return (mediatest::planePixel(x, y) & 0xFFFFFF) != 0; }, 5s);
    }
    int sinkInt(IMXDecoder& decoder, const char* name)
    {
        int value = -1;
        g_object_get(decoder.getVideoSink(), name, &value, nullptr);
        return value;
    }
};

TEST_F(TestDecoder, PlaysIntoItsWindowAndTheWindowFollowsUpdateLocation)
{
    auto decoder = std::make_unique<IMXTestDecoder>("local://0");
    decoder->setVideoRect(GfRect { 8, 8, 215, 167 });
    decoder->start();
    ASSERT_TRUE(eventually([&] { return decoder->isPlaying(); }, 5s));
    EXPECT_EQ(sinkInt(*decoder, "axis-left"), 8);
    EXPECT_EQ(sinkInt(*decoder, "axis-top"), 8);
    EXPECT_EQ(sinkInt(*decoder, "disp-width"), 208);
    EXPECT_EQ(sinkInt(*decoder, "disp-height"), 160);
    // The colour bars' first bar is white; outside the window, black.
    ASSERT_TRUE(planeLit(12, 12));
    EXPECT_EQ(mediatest::planePixel(12, 12) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(mediatest::planePixel(300, 300) & 0xFFFFFF, 0u);

    decoder->setVideoRect(GfRect { 400, 240, 559, 359 });
    decoder->setRotation(3);
    decoder->updateLocation();
    EXPECT_EQ(sinkInt(*decoder, "axis-left"), 400);
    EXPECT_EQ(sinkInt(*decoder, "axis-top"), 240);
    EXPECT_EQ(sinkInt(*decoder, "disp-width"), 160);
    EXPECT_EQ(sinkInt(*decoder, "disp-height"), 120);
    EXPECT_EQ(sinkInt(*decoder, "rotation"), 3);
    EXPECT_TRUE(planeLit(402, 242));

    decoder->stop();
    EXPECT_FALSE(decoder->isPlaying());
    decoder.reset();
    EXPECT_EQ(mediatest::takeMediaCodes(), (Codes { MediaEvent::StreamStart, MediaEvent::StreamStop }));
}

TEST_F(TestDecoder, BlackPatternWithoutUrl)
{
    IMXTestDecoder decoder(2);
    EXPECT_STREQ(decoder.getServer(), "");
    decoder.setVideoRect(GfRect { 0, 0, 63, 47 });
    decoder.start();
    ASSERT_TRUE(eventually([&] { return decoder.isPlaying(); }, 5s));
    GstElement* source = gst_bin_get_by_name(GST_BIN(decoder.getPipeline()), "src");
    ASSERT_NE(source, nullptr);
    int pattern = -1;
    g_object_get(source, "pattern", &pattern, nullptr);
    gst_object_unref(source);
    EXPECT_EQ(pattern, 2);
}

TEST_F(TestDecoder, SecondStartPlaysTheSamePipeline)
{
    IMXTestDecoder decoder("remote://1");
    decoder.start();
    GstElement* first = decoder.getPipeline();
    ASSERT_NE(first, nullptr);
    decoder.pause();
    EXPECT_FALSE(decoder.isPlaying());
    decoder.start();
    EXPECT_EQ(decoder.getPipeline(), first);
    EXPECT_TRUE(eventually([&] { return decoder.isPlaying(); }, 5s));
}

TEST_F(TestDecoder, StopOfAPausedPipelineOnlyClearsTheCounters)
{
    IMXTestDecoder decoder("remote://1");
    decoder.start();
    decoder.pause();
    decoder.incFrameCount();
    decoder.setLastFrameCount(5);
    decoder.stop();
    EXPECT_EQ(decoder.getFrameCount(), 0u);
    EXPECT_EQ(decoder.getLastFrameCount(), 0u);
    GstState state = GST_STATE_VOID_PENDING;
    gst_element_get_state(decoder.getPipeline(), &state, nullptr, GST_SECOND);
    EXPECT_EQ(state, GST_STATE_PAUSED);
}

TEST_F(TestDecoder, LockHeldElsewhereBuildsNothing)
{
    IMXTestDecoder decoder("remote://1");
    std::atomic<bool> held { false };
    std::atomic<bool> release { false };
    std::thread holder([&] {
        decoder.lock(-1);
        held = true;
        while (!release)
            std::this_thread::sleep_for(10ms);
        decoder.unlock();
    });
    ASSERT_TRUE(eventually([&] { return held.load(); }, 5s));
    decoder.start();
    EXPECT_EQ(decoder.getPipeline(), nullptr);
    release = true;
    holder.join();
}

TEST_F(TestDecoder, CleanupWithoutPipelineAndPlayWithoutOne)
{
    IMXTestDecoder decoder("remote://1");
    EXPECT_EQ(decoder.play(), GST_STATE_CHANGE_SUCCESS);
    decoder.cleanup();
    EXPECT_FALSE(decoder.isPlaying());
    // The lock was given back.
    EXPECT_EQ(decoder.lock(0), 0);
    decoder.unlock();
}

TEST_F(TestDecoder, LongUrlIsCut)
{
    const std::string url = "remote://1/" + std::string(289, 'x');
    IMXTestDecoder decoder(url.c_str());
    EXPECT_EQ(std::string(decoder.getServer()), url.substr(0, 254));
}

TEST_F(TestDecoder, SnapshotIsTheLastFrameAtTheAlignedWindowSize)
{
    OpenTestDecoder decoder("local://0");
    EXPECT_EQ(decoder.getSnapshot(), nullptr);
    decoder.setVideoRect(GfRect { 13, 13, 212, 162 });
    decoder.start();
    ASSERT_TRUE(eventually([&] { return decoder.isPlaying(); }, 5s));
    ASSERT_TRUE(planeLit(20, 20));
    decoder.stop();
    ASSERT_NE(decoder.lastSample(), nullptr);
    std::unique_ptr<GfImage> image(decoder.getSnapshot());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 200);
    EXPECT_EQ(image->getHeight(), 152);
    // The same frame through libswscale: the same picture.
    const std::vector<uint8_t> want = mediatest::swscaleRgb(decoder.lastSample(), 200, 152);
    ASSERT_EQ(want.size(), 200u * 152 * 3);
    double sum = 0;
    for (int y = 0; y < 152; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(image->getPixelHandle()) + static_cast<std::ptrdiff_t>(y) * image->getStride());
        for (int x = 0; x < 200; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(static_cast<int>((row[x] >> (16 - 8 * c)) & 0xFF)
                    - static_cast<int>(want[(static_cast<std::size_t>(y) * 200 + x) * 3 + c]));
    }
    EXPECT_LE(sum / want.size(), 6.0);
}

} // namespace
