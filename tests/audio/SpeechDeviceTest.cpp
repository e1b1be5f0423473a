// The call audio device on a PCM of the tests' own (tools/src/alsa-refuse)
// that refuses one set-up step or fails one transfer, as a real card does:
// each step names itself in the log, and a failed transfer recovers in place.
#include "audio/SpeechDevice.h"
#include "base/Logger.h"
#include "support/LogSink.h"
#include "support/TempSysRoot.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class SpeechDeviceRoot {
public:
    explicit SpeechDeviceRoot(const std::string& options)
    {
        m_root.write("/etc/asound.conf",
            "pcm_type.zevrefuse { lib \"" ZEV_ALSA_PCM_REFUSE_MODULE "\" }\n"
            "pcm.card {\n type zevrefuse\n "
                + options + "\n}\n");
        ::setenv("ALSA_CONFIG_PATH", m_root.path("/etc/asound.conf").c_str(), 1);
        snd_config_update_free_global();
    }
    ~SpeechDeviceRoot()
    {
        snd_config_update_free_global();
        ::unsetenv("ALSA_CONFIG_PATH");
    }

private:
    TempSysRoot m_root;
};

TEST(SpeechDevice, EachRefusedSetUpStepNamesItself)
{
    const struct {
        const char* refuse;
        const char* line;
    } rows[] = {
        { "access", "Access type not available for playback: " },
        { "format", "Sample format not available for playback: " },
        { "channels", "Channels count (2) not available for playbacks: " },
        { "rate", "Rate doesn't match (requested 8000Hz, get 16000Hz)" },
    };
    for (const auto& row : rows) {
        SpeechDeviceRoot root(std::string("refuse \"") + row.refuse + "\"");
        LogSink lines;
        KvLogger* sip = Logger::Instance()->categoryLogger(LogCat::Sip);
        lines.attach(sip);
        SpeechDevice device;
        EXPECT_EQ(device.open("card"), -1) << row.refuse;
        lines.detach(sip);
        EXPECT_EQ(lines.count(row.line), 1) << row.refuse;
        EXPECT_EQ(lines.count("Setting of hwparams failed"), 1) << row.refuse;
        EXPECT_EQ(lines.count("SpeechDevice: format not available"), 0) << row.refuse;
    }
}

TEST(SpeechDevice, AFailedTransferRecoversOrSaysWhy)
{
    const struct {
        const char* options;
        const char* first;
        const char* last;
    } rows[] = {
        // ALSA turns any failure of a plug-in's position into an underrun, so
        // the free space only ever meets one it recovers from.
        { "fail \"write\"", "playbackWriteBuf: err = 0xffffffe0, playbackWriteBufCnt = 1",
            "playbackWriteBuf: successfuel xrun_recovery" },
        { "fail \"write\" error 5", "playbackWriteBuf: err = 0xfffffffb, playbackWriteBufCnt = 1",
            "Write error: Input/output error" },
        { "fail \"avail\"", "playbackgetAvailabe: err = 0xffffffe0", "playbackgetAvailabe: avail = " },
        { "fail \"read\"", "alsaCaptureReadBuf: err = 0xffffffe0, alsaCaptureReadBufCnt = 1",
            "alsaCaptureReadBuf: successful xrun_recovery" },
        { "fail \"read\" error 5", "alsaCaptureReadBuf: err = 0xfffffffb, alsaCaptureReadBufCnt = 1",
            "Read error: Input/output error" },
    };
    for (const auto& row : rows) {
        SpeechDeviceRoot root(row.options);
        SpeechDevice device;
        ASSERT_EQ(device.open("card"), 0) << row.options;
        ASSERT_TRUE(device.capture()) << row.options;
        LogSink lines;
        KvLogger* sip = Logger::Instance()->categoryLogger(LogCat::Sip);
        lines.attach(sip);
        int16_t frame[SpeechDevice::c_periodFrames * SpeechDevice::c_channels] = {};
        // Three periods start the playback, then the free space is asked.
        for (int i = 0; i < 3; ++i)
            device.write(frame, SpeechDevice::c_periodFrames);
        device.available();
        device.startCapture();
        device.read(frame, SpeechDevice::c_periodFrames);
        lines.detach(sip);
        EXPECT_EQ(lines.count(row.first), 1) << row.options;
        EXPECT_EQ(lines.count(row.last), 1) << row.options;
    }
}

} // namespace
