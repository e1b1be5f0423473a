// The speech media layer on a file PCM under the test's root: the capture
// reads a stereo tone from a file, playback writes to another; the receive
// ring's limits, the echo canceller's warm-up and the concealment of a
// starved ring.
#include "audio/SpeechMedia.h"
#include "SpeechCard.h"
#include "audio/G711.h"
#include "audio/IMXMediaMgr.h"
#include "base/Logger.h"
#include "support/LogSink.h"
#include "support/TempSysRoot.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

class SpeechMediaTest : public SysRootTest {
protected:
    void SetUp() override
    {
        installSpeechCard(sysroot, 9000, 3);
        ::setenv("ZEV_AEC", "off", 1);
        ASSERT_EQ(images.MM_Open(MediaImageRegistry::c_imageName), 0);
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

    MediaImageRegistry images;
    SpeechMedia media { images };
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

// A gap in the far end's frames is named where the playback meets it: once
// when the frame waits behind a concealed one, once when it is played.
TEST_F(SpeechMediaTest, APlaybackGapIsLoggedWithItsSequenceNumbers)
{
    LogSink lines;
    KvLogger* debug = Logger::Instance()->categoryLogger(LogCat::Debug);
    lines.attach(debug);
    std::vector<uint8_t> payload(160, 0xFF);
    for (uint16_t sequence : { 1, 2, 4 })
        ASSERT_EQ(media.decoderWrite(payload.data(), 160, sequence), 640);
    uint8_t frame[160];
    for (int read = 0; read < 4; ++read)
        media.encoderRead(frame, 160);
    lines.detach(debug);
    EXPECT_EQ(lines.count("audioGetLpcPcmBuff: rtpSeqNum = 4, preRtpSeqNum = 2"), 2);
    EXPECT_EQ(lines.count("audioGetLpcPcmBuff: rtpSeqNum = 2,"), 0);
}

// The ring's counters (frames dropped on a full ring, concealed frames,
// empty cycles) reach the log every thousand calls, as do the calls of the
// two directions.
TEST_F(SpeechMediaTest, TheCountersAreReportedEveryThousandCalls)
{
    LogSink lines;
    KvLogger* debug = Logger::Instance()->categoryLogger(LogCat::Debug);
    lines.attach(debug);
    std::vector<uint8_t> payload(160, 0xFF);
    // Five frames fill the ring; the other 995 are dropped.
    for (int sequence = 1; sequence <= 1000; ++sequence)
        ASSERT_EQ(media.decoderWrite(payload.data(), 160, static_cast<uint16_t>(sequence)), 640);
    uint8_t frame[160];
    for (int read = 1; read <= 1000; ++read)
        ASSERT_EQ(media.encoderRead(frame, 160), 160);
    lines.detach(debug);
    EXPECT_EQ(lines.count("MM_AudioDec_WriteCnt = 1000"), 1);
    EXPECT_EQ(lines.count("MM_AudioDec_WriteCnt = "), 1);
    // The thousandth read reports before its own playback step.
    EXPECT_EQ(lines.count("MM_AudioEnc_ReadCnt = 1000, audioWritePlcPcmBuffCnt = 999"), 1);
    // The tenth frame: five played, four concealed on the empty ring.
    EXPECT_EQ(lines.count("audioGetLpcPcmBuff_debugCnt1 = 10, plc cnt = 4, throwAwayCnt = 995, 0, emptyCnt = 4"), 1);
}

TEST_F(SpeechMediaTest, TheSessionSaysWhatItOpensAndWhatItIsAskedWithoutIt)
{
    // The session's own layer takes the card.
    media.decoderClose();
    media.encoderClose();
    LogSink lines;
    KvLogger* sip = Logger::Instance()->categoryLogger(LogCat::Sip);
    KvLogger* debug = Logger::Instance()->categoryLogger(LogCat::Debug);
    lines.attach(sip);
    lines.attach(debug);
    IMXMediaMgr* session = IMXMediaMgr::getInstance();
    uint8_t frame[160] = {};
    int length = 0;
    EXPECT_EQ(session->SpeechRead(frame, 160, length), -1);
    EXPECT_EQ(session->SpeechWrite(frame, 160, 1, 0), -1);
    ASSERT_EQ(session->SpeechInit(), 0);
    EXPECT_EQ(session->SpeechWrite(frame, 160, 5, 0), 0);
    EXPECT_EQ(session->SpeechWrite(frame, 160, 6, 0), 0);
    EXPECT_EQ(session->SpeechWrite(frame, 160, 9, 0), 0);
    session->SpeechShutdown();
    lines.detach(debug);
    lines.detach(sip);
    EXPECT_EQ(lines.count("IMXMediaMgr[SpeechRead]: Speech Encoder is not active"), 1);
    EXPECT_EQ(lines.count("IMXMediaMgr[SpeechWrite]: Speech Decoder is not active"), 1);
    // No board here: no post-gain.
    EXPECT_EQ(lines.count("gAudioSetMicSignalPostGain = 0"), 1);
    EXPECT_EQ(lines.count("MM_AudioEnc_Open is successful. Speech encoding is active"), 1);
    EXPECT_EQ(lines.count("MM_AudioDec_Open is successful. Speech decoding is active"), 1);
    EXPECT_EQ(lines.count("rtpSeqNum = 9, preRtpSeqNum = 6"), 1);
    EXPECT_EQ(lines.count("rtpSeqNum = 6,"), 0);
}

TEST(SpeechMediaErrors, Texts)
{
    EXPECT_STREQ(SpeechMedia::errorString(0), "no error");
    EXPECT_STREQ(SpeechMedia::errorString(-37), "err in input buffer size");
    EXPECT_STREQ(SpeechMedia::errorString(-20), "invalid err code");
}

// Every number of the table has its text, the media kit's other codecs'
// too; the gap and the numbers beyond either end have none.
TEST(SpeechMediaErrors, EveryNumberOfTheTable)
{
    const std::pair<int, const char*> rows[] = {
        { -2, "err dsp image already loaded" },
        { -6, "err some application still using DSP" },
        { -8, "err invalid input handle" },
        { -10, "err dsp image not loaded" },
        { -17, "err h263 codec not loaded" },
        { -18, "invalid err code" },
        { -22, "invalid err code" },
        { -23, "err mjpeg codec is still in use" },
        { -27, "err echo cancler in use" },
        { -30, "err echo canceler process" },
        { -35, "err inavlid yuv input format" },
        { -36, "err in reading from device" },
        { -42, "err in data write" },
        { -43, "invalid err code" },
        { 1, "invalid err code" },
    };
    for (const auto& [number, text] : rows)
        EXPECT_STREQ(SpeechMedia::errorString(number), text) << number;
}

TEST(SpeechMediaDevice, AMissingDeviceFailsTheOpenAndNothingElse)
{
    TempSysRoot root;
    root.write("/etc/asound.conf", "");
    ::setenv("ALSA_CONFIG_PATH", root.path("/etc/asound.conf").c_str(), 1);
    snd_config_update_free_global();
    MediaImageRegistry images;
    ASSERT_EQ(images.MM_Open(MediaImageRegistry::c_imageName), 0);
    SpeechMedia media(images);
    EXPECT_EQ(media.encoderOpen(SpeechMedia::c_codecEncUlaw, "nosuchpcm"), -38);
    uint8_t frame[160];
    EXPECT_EQ(media.encoderRead(frame, 160), -1);
    EXPECT_EQ(media.encoderOpen(SpeechMedia::c_codecEncAlaw, "nosuchpcm"), -38) << "a later open tries again";
    ::unsetenv("ALSA_CONFIG_PATH");
    snd_config_update_free_global();
}

} // namespace
