// The speech media layer on a file PCM under the test's root: the capture
// reads a stereo tone from a file, playback writes to another; the receive
// ring's limits, the echo canceller's warm-up and the concealment of a
// starved ring.
#include "audio/SpeechMedia.h"
#include "SpeechCard.h"
#include "audio/G711.h"
#include "support/TempSysRoot.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

class SpeechMediaTest : public SysRootTest {
protected:
    void SetUp() override
    {
        installSpeechCard(sysroot, 9000, 3);
        ::setenv("ZEV_AEC", "off", 1);
        ASSERT_EQ(media.encoderOpen(SpeechMedia::c_codecEncUlaw, "default"), 0);
        ASSERT_EQ(media.decoderOpen(SpeechMedia::c_codecDecUlaw, "default"), 0);
    }
    void TearDown() override
    {
        media.decoderClose();
        media.encoderClose();
        ::unsetenv("ZEV_AEC");
        ::unsetenv("ALSA_CONFIG_PATH");
        snd_config_update_free_global();
    }

    SpeechMedia media;
};

TEST_F(SpeechMediaTest, TheFirst50FramesAreSilenceThenTheMicrophone)
{
    uint8_t frame[160];
    for (int read = 1; read <= 50; ++read) {
        ASSERT_EQ(media.encoderRead(frame, 160), 160);
        ASSERT_EQ(std::vector<uint8_t>(frame, frame + 160), std::vector<uint8_t>(160, 0xFF)) << "read " << read;
    }
    int loud = 0;
    for (int read = 51; read <= 60; ++read) {
        ASSERT_EQ(media.encoderRead(frame, 160), 160);
        int16_t pcm[160];
        G711::ulawDecode(pcm, frame, 160);
        for (int16_t s : pcm)
            loud = std::max<int>(loud, std::abs(s));
    }
    // The high-pass filter leaves a 400 Hz tone nearly whole.
    EXPECT_GT(loud, 6000);
}

TEST_F(SpeechMediaTest, RefusesPayloadsLargerThanFourFrames)
{
    std::vector<uint8_t> payload(641, 0xFF);
    EXPECT_EQ(media.decoderWrite(payload.data(), 641, 1), -37);
    EXPECT_EQ(media.decoderWrite(payload.data(), 640, 1), 640 * 4);
}

TEST_F(SpeechMediaTest, AFullRingDropsTheFrameAndStillAccepts)
{
    std::vector<uint8_t> payload(160, 0xFF);
    for (uint16_t sequence = 1; sequence <= 5; ++sequence)
        ASSERT_EQ(media.decoderWrite(payload.data(), 160, sequence), 640);
    EXPECT_EQ(media.fill(), 800);
    EXPECT_EQ(media.decoderWrite(payload.data(), 160, 6), 640);
    EXPECT_EQ(media.fill(), 800);
    EXPECT_EQ(media.droppedFrames(), 1U);
}

TEST_F(SpeechMediaTest, AnEmptyRingIsConcealedEveryFrame)
{
    uint8_t frame[160];
    for (int read = 0; read < 10; ++read)
        media.encoderRead(frame, 160);
    EXPECT_GE(media.concealedFrames(), 10U);
    EXPECT_GE(media.emptyCycles(), 10U);
}

TEST(SpeechMediaErrors, Texts)
{
    EXPECT_STREQ(SpeechMedia::errorString(0), "no error");
    EXPECT_STREQ(SpeechMedia::errorString(-37), "err in input buffer size");
    EXPECT_STREQ(SpeechMedia::errorString(-20), "invalid err code");
}

TEST(SpeechMediaDevice, AMissingDeviceFailsTheOpenAndNothingElse)
{
    TempSysRoot root;
    root.write("/etc/asound.conf", "");
    ::setenv("ALSA_CONFIG_PATH", root.path("/etc/asound.conf").c_str(), 1);
    snd_config_update_free_global();
    SpeechMedia media;
    EXPECT_EQ(media.encoderOpen(SpeechMedia::c_codecEncUlaw, "nosuchpcm"), -38);
    uint8_t frame[160];
    EXPECT_EQ(media.encoderRead(frame, 160), -1);
    EXPECT_EQ(media.encoderOpen(SpeechMedia::c_codecEncAlaw, "nosuchpcm"), -38) << "a later open tries again";
    ::unsetenv("ALSA_CONFIG_PATH");
    snd_config_update_free_global();
}

} // namespace
