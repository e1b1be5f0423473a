/*
 * Runs the encoder against an emulated screen and camera, with an RTP receiver for the sending
 * test. The encoder captures through the process-wide camera manager, so the tests look at both:
 * the encoder for its pipeline and frame count, the manager for the capture state. The usual path
 * is to set rectangle and rotation, start, wait until playing, then start and stop sending.
 * Pictures and frames come some time after a start, so those checks poll with a time limit.
 */
#include "media/IMXCameraEncoder.h"
#include "CameraTestSupport.h"
#include "MediaTestSupport.h"
#include "media/IMXCameraManager.h"
#include "support/LogSink.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

struct NameRow {
    const char* name;
    const char* url;
    const char* expected;
};

class CameraEncoderNames : public ::testing::TestWithParam<NameRow> { };

TEST_P(CameraEncoderNames, NameIsTheUrlFromItsSeventhCharacter)
{
    mediatest::initGstreamer();
    IMXCameraEncoder encoder(GetParam().url);
    EXPECT_EQ(encoder.getName(), GfString(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Table, CameraEncoderNames,
    ::testing::Values(NameRow { "CamScheme", "cam://front", "front" },
        NameRow { "SevenCharacterSchemeKeepsItsSecondSlash", "icut://2", "/2" },
        NameRow { "SchemeOnly", "cam://", "" }),
    [](const ::testing::TestParamInfo<NameRow>& info) { return std::string(info.param.name); });

class CameraEncoder : public SysRootTest {
protected:
    void SetUp() override
    {
        mediatest::initGstreamer();
        mediatest::emulateScreen();
        mediatest::takeMediaCodes();
        cameratest::installCamera(sysroot);
    }
    void TearDown() override
    {
        // The encoder is destroyed before the codes are taken, so that any codes raised by its
        // shutdown are not left for the next test.
        encoder.reset();
        mediatest::takeMediaCodes();
    }
    void startEncoder()
    {
        encoder = std::make_unique<IMXCameraEncoder>("cam://0");
        encoder->setVideoRect(GfRect { 0, 0, 319, 239 });
        // As the media manager does from the display's rotation.
        encoder->setRotation(0);
        encoder->start();
        ASSERT_TRUE(eventually([&] { return encoder->isPlaying(); }, 30s));
    }
    std::unique_ptr<IMXCameraEncoder> encoder;
};

TEST_F(CameraEncoder, SendingNeedsAPipeline)
{
    // This encoder is never started and has no pipeline: sending must fail, stopping without a
    // start must do no harm, and the snapshot is null.
    IMXCameraEncoder idle("cam://0");
    EXPECT_FALSE(idle.startSending("127.0.0.1", 5004));
    idle.stopSending();
    EXPECT_FALSE(idle.isQosExceeded());
    EXPECT_EQ(idle.getSnapshot(), nullptr);
}

TEST_F(CameraEncoder, PreviewShowsTheCameraPicture)
{
    startEncoder();
    EXPECT_EQ(IMXCameraManager::getInstance()->getState(), CameraState::CAPTURING);
    // The raw device's colour bars: the first (left) bar is light grey, the
    // last of the upper row blue; outside the window the plane stays black.
    ASSERT_TRUE(eventually([] { return (mediatest::planePixel(10, 40) & 0xFFFFFF) != 0; }, 30s));
    // Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7. Light grey needs the three
    // above 0x90 (144); blue needs red below 0x40 (64) and blue above 0x70 (112).
    const uint32_t left = mediatest::planePixel(10, 40);
    const uint32_t right = mediatest::planePixel(310, 40);
    EXPECT_GT((left >> 16) & 0xFF, 0x90u);
    EXPECT_GT((left >> 8) & 0xFF, 0x90u);
    EXPECT_GT(left & 0xFF, 0x90u);
    EXPECT_LT((right >> 16) & 0xFF, 0x40u);
    EXPECT_GT(right & 0xFF, 0x70u);
    EXPECT_EQ(mediatest::planePixel(400, 300) & 0xFFFFFF, 0u);
    EXPECT_TRUE(eventually([&] { return encoder->getFrameCount() >= 2; }, 30s));

    // Playing again starts no second capture.
    encoder->play();
    EXPECT_EQ(IMXCameraManager::getInstance()->getState(), CameraState::CAPTURING);

    // The state is read straight after stop(), so the capture has to be over before stop()
    // returns.
    encoder->stop();
    EXPECT_EQ(IMXCameraManager::getInstance()->getState(), CameraState::IDLE);
}

TEST_F(CameraEncoder, StartSendingReachesAReceiverAndStopSendingEndsIt)
{
    const uint16_t port = cameratest::freeUdpPort();
    ASSERT_NE(port, 0);
    cameratest::RtpReceiver receiver(port, sysroot.path("/tmp/receiver.log"));
    ASSERT_TRUE(receiver.started());
    startEncoder();
    ASSERT_TRUE(encoder->startSending("127.0.0.1", port));
    ASSERT_TRUE(eventually([&] { return receiver.frames() >= 5; }, 60s)) << receiver.log();

    encoder->stopSending();
    // A negative count means that frames kept arriving. Otherwise it is the baseline for the
    // second round: with 7 frames here, the receiver must reach 12.
    const int stopped = cameratest::stillCount(receiver);
    ASSERT_GE(stopped, 0) << "the receiver still decodes";

    // Sending again to the same receiver only re-opens the valve.
    ASSERT_TRUE(encoder->startSending("127.0.0.1", port));
    EXPECT_TRUE(eventually([&] { return receiver.frames() >= stopped + 5; }, 60s)) << receiver.log();
}

TEST_F(CameraEncoder, H264SourceDeclaresTheCameraStream)
{
    startEncoder();
    // gst_bin_get_by_name returns a new reference and g_object_get gives the caller its own caps,
    // hence the two unrefs. The strings read below belong to the caps, so the caps are released
    // last.
    GstElement* source = gst_bin_get_by_name(GST_BIN(encoder->getPipeline()), "h264Src");
    ASSERT_NE(source, nullptr);
    GstCaps* caps = nullptr;
    g_object_get(source, "caps", &caps, nullptr);
    gst_object_unref(source);
    ASSERT_NE(caps, nullptr);
    const GstStructure* fields = gst_caps_get_structure(caps, 0);
    for (const auto& [field, value] : { std::pair { "stream-format", "byte-stream" }, std::pair { "alignment", "au" },
             std::pair { "level", "1.1" }, std::pair { "profile", "constrained-baseline" } }) {
        const char* text = gst_structure_get_string(fields, field);
        EXPECT_STREQ(text ? text : "", value) << field;
    }
    int width = 0;
    EXPECT_TRUE(gst_structure_get_int(fields, "width", &width));
    EXPECT_EQ(width, IMXCameraManager::getInstance()->getWidth());
    gst_caps_unref(caps);
}

// A refused link is logged with the link's own result.
TEST_F(CameraEncoder, RefusedLinkLogsItsResult)
{
    startEncoder();
    GstElement* decodeBin = gst_bin_get_by_name(GST_BIN(encoder->getPipeline()), "decodeBin");
    ASSERT_NE(decodeBin, nullptr);
    GstPad* source = gst_element_get_static_pad(decodeBin, "src");
    GstPad* peer = gst_pad_get_peer(source);
    ASSERT_NE(peer, nullptr);
    // The source pad must be free first: GStreamer looks for an existing link before it compares
    // hierarchies, so a linked pad would report GST_PAD_LINK_WAS_LINKED instead.
    gst_pad_unlink(source, peer);
    // A sink outside the pipeline: the hierarchies differ.
    GstElement* outside = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("fakesink", nullptr)));
    GstPad* foreign = gst_element_get_static_pad(outside, "sink");
    LogSink debug;
    debug.attach(kvLogGetLogger("zev.debug"));
    EXPECT_FALSE(encoder->startSending(foreign));
    debug.detach(kvLogGetLogger("zev.debug"));
    EXPECT_EQ(debug.count("Wth: pad link return: " + std::to_string(GST_PAD_LINK_WRONG_HIERARCHY)), 1)
        << ::testing::PrintToString(debug.lines());
    gst_object_unref(foreign);
    gst_object_unref(outside);
    gst_object_unref(peer);
    gst_object_unref(source);
    gst_object_unref(decodeBin);
}

TEST_F(CameraEncoder, AFailedCameraStopsTheEncoder)
{
    ASSERT_EQ(::unlink(sysroot.path("/dev/video0").c_str()), 0);
    // startEncoder() does not fit here, as it waits for playing. The failure must show as soon as
    // start() returns, in the encoder and in the manager's state.
    encoder = std::make_unique<IMXCameraEncoder>("cam://0");
    encoder->start();
    EXPECT_FALSE(encoder->isPlaying());
    EXPECT_EQ(IMXCameraManager::getInstance()->getState(), CameraState::CAMERROR);
    // The pipeline stays built: a second start only says so.
    encoder->start();
    EXPECT_FALSE(encoder->isPlaying());
}

} // namespace
