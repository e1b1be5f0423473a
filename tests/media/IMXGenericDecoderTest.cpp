/*
 * Runs IMXGenericDecoder on real streams and checks frame counts, posted events, pixels of the
 * emulated screen and the properties given to its sinks. The fixture prepares GStreamer, the
 * screen and an empty event queue, and lends every decoder the sound slot, in which a test may
 * place a sound manager. The playback tests start an external encoder or sender first and poll
 * until frames arrive. The tuning tests need no sender: they call start(), read the properties and
 * call cleanup().
 */
#include "media/IMXGenericDecoder.h"
#include "MediaTestSupport.h"
#include "core/SoundManagerInterface.h"
#include "media/CardDigitalVideo.h"
#include "media/CardManager.h"
#include "support/ExamplesRoot.h"
#include "support/LoopbackPort.h"
#include "support/ReadmeUdpSender.h"
#include "support/SenderProcess.h"
#include "support/ServiceSlot.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using Codes = std::vector<uint32_t>;

bool contains(const Codes& codes, uint32_t code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

class GenericDecoder : public SysRootTest {
protected:
    void SetUp() override
    {
        mediatest::initGstreamer();
        mediatest::emulateScreen();
        mediatest::takeMediaCodes();
    }
    void TearDown() override { mediatest::takeMediaCodes(); }

    std::string tmp(const std::string& name) const { return sysroot.path("/tmp/" + name); }
    GstElement* sink(IMXDecoder& decoder) const { return decoder.getVideoSink(); }

    // The decoders' own: the application's registry holds no sound manager.
    ServiceSlot<SoundManagerInterface> sound;
};

TEST_F(GenericDecoder, PlaysAFileClipCountsItsFramesAndEnds)
{
    const std::string clip = tmp("clip.mp4");
    SenderProcess encoder(
        { "ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "2",
            "-c:v", "libx264", "-pix_fmt", "yuv420p", "-y", clip },
        tmp("ffmpeg.log"));
    // The clip must be complete before it is opened, because ffmpeg finishes an MP4's index at the
    // end of the run.
    ASSERT_EQ(encoder.wait(), 0) << sysroot.read("/tmp/ffmpeg.log");

    IMXGenericDecoder decoder(("file://" + clip).c_str(), sound.ref());
    // The edges are inclusive: 80 to 399 is 399 - 80 + 1 = 320 pixels, the width read back from
    // the sink below, and 48 to 287 is 240 lines.
    decoder.setVideoRect(GfRect { 80, 48, 399, 287 });
    decoder.start();
    ASSERT_TRUE(eventually([&] { return decoder.getFrameCount() >= 10; }, 10s));
    EXPECT_TRUE(decoder.isPlaying());
    int left = -1, width = -1;
    g_object_get(sink(decoder), "axis-left", &left, "disp-width", &width, nullptr);
    EXPECT_EQ(left, 80);
    EXPECT_EQ(width, 320);
    // The point (200, 150) lies inside the rectangle. The mask drops the top byte, so colour alone
    // counts.
    EXPECT_NE(mediatest::planePixel(200, 150) & 0xFFFFFF, 0u);
    // Two seconds of clip: its end stops the stream.
    Codes codes;
    ASSERT_TRUE(eventually(
        [&] {
            // Taking the codes empties the queue, so they are gathered over the polls. Otherwise
            // the StreamStart seen in an early poll would be lost before the check of
            // codes.front().
            for (uint32_t code : mediatest::takeMediaCodes())
                codes.push_back(code);
            return contains(codes, MediaEvent::StreamStop);
        },
        15s));
    EXPECT_EQ(codes.front(), MediaEvent::StreamStart);
    // Two seconds at 25 frames a second make 50 frames; asking for 40 leaves room for ten that are
    // dropped or not shown.
    EXPECT_GE(decoder.getFrameCount(), 40u);
}

// The sender README.md gives for the video page: the decoder plays it.
TEST_F(GenericDecoder, PlaysTheReadmesMpegTsStreamOverUdp)
{
    const uint16_t port = freeLoopbackPort(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    std::vector<std::string> args = readmeUdpSender(port);
    ASSERT_GT(args.size(), 4u) << "README.md gives no UDP sender";
    // Goes in right after the program name, ahead of the pipeline description, to keep the
    // sender's log quiet.
    args.insert(args.begin() + 1, "-q");
    SenderProcess sender(args, tmp("sender.log"));
    ASSERT_TRUE(sender.started());

    IMXGenericDecoder decoder(("udp://127.0.0.1:" + std::to_string(port)).c_str(), sound.ref());
    decoder.setVideoRect(GfRect { 0, 0, 319, 239 });
    decoder.start();
    ASSERT_TRUE(eventually([&] { return decoder.getFrameCount() >= 10; }, 15s)) << sysroot.read("/tmp/sender.log");
    EXPECT_TRUE(decoder.isPlaying());
    EXPECT_TRUE(contains(mediatest::takeMediaCodes(), MediaEvent::StreamStart));
    // The bars' first (white) column.
    EXPECT_GT((mediatest::planePixel(10, 100) >> 16) & 0xFF, 200u);
    decoder.stop();
    EXPECT_EQ(decoder.getFrameCount(), 0u);
    // The earlier take removed the codes up to that point, so this StreamStop comes from after it.
    // Stopping also puts the frame count back to 0.
    EXPECT_TRUE(contains(mediatest::takeMediaCodes(), MediaEvent::StreamStop));
}

struct TuningRow {
    const char* name;
    const char* url;
    bool box;
    gboolean sync;
    gboolean qos;
    // In nanoseconds, as the sink's max-lateness property has it: 2000000000 is 2 s and 8000000000
    // is 8 s.
    gint64 lateness;
};

class GenericDecoderTuning : public GenericDecoder, public ::testing::WithParamInterface<TuningRow> { };

TEST_P(GenericDecoderTuning, SinkIsTunedForTheStream)
{
    IMXGenericDecoder decoder(GetParam().url, sound.ref());
    EXPECT_EQ(decoder.isBobStream(), GetParam().box);
    decoder.start();
    // The sink is read after start(), and cleanup() must make the getter return null again.
    ASSERT_NE(sink(decoder), nullptr);
    // Render-notify and enable-drop-frame are expected to be true, so starting from FALSE shows
    // that the values really came from the sink.
    gboolean sync = FALSE, qos = FALSE, notify = FALSE, drop = FALSE;
    gint64 lateness = 0;
    // g_object_get writes through untyped pointers, so each variable must have exactly its
    // property's type: a 64-bit integer for max-lateness. The closing nullptr ends the list.
    g_object_get(sink(decoder), "sync", &sync, "qos", &qos, "max-lateness", &lateness, "render-notify", &notify,
        "enable-drop-frame", &drop, nullptr);
    EXPECT_EQ(sync, GetParam().sync);
    EXPECT_EQ(qos, GetParam().qos);
    EXPECT_EQ(lateness, GetParam().lateness);
    EXPECT_TRUE(notify);
    EXPECT_TRUE(drop);
    decoder.cleanup();
    EXPECT_EQ(decoder.getPipeline(), nullptr);
    EXPECT_EQ(decoder.getVideoSink(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, GenericDecoderTuning,
    ::testing::Values(TuningRow { "BoxStreamInCapitals", "UDP://169.254.11.12:5700", true, TRUE, TRUE, 2000000000 },
        TuningRow { "OtherUdpAddress", "udp://127.0.0.1:9", false, TRUE, FALSE, 8000000000 }),
    [](const ::testing::TestParamInfo<TuningRow>& info) { return std::string(info.param.name); });

// The box's card decides how its stream plays: video only unsynchronised and
// without QoS, with audio synchronised.
class BoxCardDecoder : public GenericDecoder {
protected:
    void SetUp() override
    {
        GenericDecoder::SetUp();
        auto card = std::make_unique<CardDigitalVideo>(0, CardManager::getInstance());
        m_card = card.get();
        // The card goes into the process-wide manager because the decoder is given none of its
        // own.
        CardManager::getInstance()->setCard(std::move(card));
    }
    void TearDown() override
    {
        // The process's card stays; with audio it leaves other streams as they were.
        m_card->setAudioVideoEnable("both");
        GenericDecoder::TearDown();
    }
    CardDigitalVideo* m_card = nullptr;
};

TEST_F(BoxCardDecoder, AVideoOnlyBoxStreamPlaysUnsynchronised)
{
    // A fresh sink supplies the element's own default, so the video-only case can show that the
    // lateness was left alone without a fixed number here.
    GstElement* plain = gst_element_factory_make("mfw_isink", nullptr);
    ASSERT_NE(plain, nullptr);
    gint64 unset = 0;
    g_object_get(plain, "max-lateness", &unset, nullptr);
    gst_object_unref(plain);

    ASSERT_TRUE(m_card->isVideoOnly()) << "the card starts with video only";
    for (const char* mode : { "video", "both" }) {
        // The mode is set before the decoder is built, since isBobVideoOnly() is checked before
        // start().
        m_card->setAudioVideoEnable(mode);
        IMXGenericDecoder decoder("udp://169.254.11.12:5700", sound.ref());
        EXPECT_EQ(decoder.isBobVideoOnly(), std::string(mode) == "video");
        decoder.start();
        ASSERT_NE(sink(decoder), nullptr);
        gboolean sync = FALSE, qos = FALSE;
        gint64 lateness = 0;
        g_object_get(sink(decoder), "sync", &sync, "qos", &qos, "max-lateness", &lateness, nullptr);
        if (std::string(mode) == "video") {
            EXPECT_FALSE(sync);
            EXPECT_FALSE(qos);
            EXPECT_EQ(lateness, unset) << "no lateness is set";
        } else {
            EXPECT_TRUE(sync);
            EXPECT_TRUE(qos);
            EXPECT_EQ(lateness, 2000000000);
        }
        decoder.cleanup();
    }
}

class HeadsetSound : public SoundManagerInterface {
public:
    explicit HeadsetSound(SoundManagerDeviceType type)
        : m_type(type)
    {
    }
    SoundManagerDeviceType getAudio() override { return m_type; }
    // A device is named for the internal speaker too, so a missing audio sink in that case can
    // come from the device type alone.
    GfString getPlaybackDevice(SoundManagerDeviceType) override { return GfString("plughw:7,0"); }

private:
    SoundManagerDeviceType m_type;
};

TEST_F(GenericDecoder, HeadsetTakesTheAudioInternalSpeakerLeavesTheDefault)
{
    for (SoundManagerDeviceType type : { SoundDeviceUsbHeadset, SoundDeviceBtHeadset, SoundDeviceInternal }) {
        HeadsetSound headset(type);
        // The slot borrows a local object. It is cleared after cleanup() and before the object
        // goes out of scope, so no later decoder finds a dead pointer.
        sound.held = &headset;
        IMXGenericDecoder decoder("udp://127.0.0.1:9", sound.ref());
        decoder.start();
        GstElement* audio = nullptr;
        // The property getter returns a new reference, released at the end of the round. Null
        // means the decoder set no audio sink and the pipeline's default applies.
        g_object_get(decoder.getPipeline(), "audio-sink", &audio, nullptr);
        if (type == SoundDeviceInternal) {
            EXPECT_EQ(audio, nullptr);
        } else {
            ASSERT_NE(audio, nullptr);
            EXPECT_STREQ(GST_OBJECT_NAME(audio), "alsa-usb-or-bt");
            // String properties are returned as a copy that the caller frees.
            gchar* device = nullptr;
            g_object_get(audio, "device", &device, nullptr);
            EXPECT_STREQ(device, "plughw:7,0");
            g_free(device);
            EXPECT_EQ(decoder.getAudioSink(), audio);
        }
        if (audio)
            gst_object_unref(audio);
        decoder.cleanup();
        sound.held = nullptr;
    }
}

} // namespace
