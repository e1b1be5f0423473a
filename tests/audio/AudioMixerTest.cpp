// The mixer on the tests' codec (an ALSA control plugin), read back with
// amixer: percentages, the faux mute of level 0, the level-0 fallback of an
// element without a switch, and the flipped-down microphone.
#include "audio/AudioMixer.h"
#include "audio/AlsaTestRoot.h"
#include "settings/LocalInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// amixer's line for a simple control, e.g. "Front Left: Playback 51 [40%] [on]".
std::string amixer(const std::string& control)
{
    // Error output is merged in, so when amixer fails its message lands in the text a failed check
    // prints. If the pipe cannot be opened the answer is empty, and a has() check on it fails.
    const std::string line = "amixer -D zevmixer sget " + control + " 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Fixes the position answer, so the test needs no panel sensor; the rest of the mixer is the real
// one.
class FlippedDownMixer : public AudioMixer {
public:
    using AudioMixer::AudioMixer;

protected:
    bool isFlippedDown() override { return true; }
};

class AudioMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // LocalInfo is shared by the whole process, so both mutes are kept here and put back in
        // TearDown. Clearing them gives each test the same start, whatever ran before.
        LocalInfo* settings = LocalInfo::getInstance();
        m_waveMute = settings->getWaveVolumeMute(1);
        m_micMute = settings->get(&LocalRecord::micVolumeMute);
        settings->setWaveVolumeMute(0, 1);
        settings->setMicVolumeMute(0);
    }
    void TearDown() override
    {
        LocalInfo::getInstance()->setWaveVolumeMute(m_waveMute, 1);
        LocalInfo::getInstance()->setMicVolumeMute(m_micMute);
    }

    // GoogleTest builds the fixture anew for each test, so ALSA's configuration is set before a
    // mixer opens. The mixers are locals of the test body and are gone before this member is.
    AlsaTestRoot alsa;

private:
    uint16_t m_waveMute = 0;
    uint16_t m_micMute = 0;
};

TEST_F(AudioMixerTest, LevelZeroSwitchesOffAndFortyGivesFortyPercent)
{
    AudioMixer mixer("zevmixer", SoundDeviceInternal);
    ASSERT_FALSE(mixer.isFailed());
    mixer.addMixerControl(AudioMixer::cWave, "Master", 0, false);
    EXPECT_TRUE(mixer.setWaveVolume(70));
    EXPECT_TRUE(has(amixer("Master"), "[70%] [on]")) << amixer("Master");

    // False is the answer for level 0, not a sign of failure: the next checks show that the level
    // was taken and the switch turned off.
    EXPECT_FALSE(mixer.setWaveVolume(0));
    EXPECT_TRUE(mixer.isWaveFauxMuted());
    EXPECT_TRUE(has(amixer("Master"), "[off]")) << amixer("Master");
    // An unmute while the level is 0 keeps the card silent.
    EXPECT_TRUE(mixer.muteWaveVolume(false, 40));
    EXPECT_TRUE(has(amixer("Master"), "[off]"));

    EXPECT_TRUE(mixer.setWaveVolume(40));
    EXPECT_FALSE(mixer.isWaveFauxMuted());
    EXPECT_TRUE(has(amixer("Master"), "Playback 51 [40%] [on]")) << amixer("Master");
    int left = 0, right = 0;
    EXPECT_TRUE(mixer.getMixerLevel(AudioMixer::cWave, &left, &right));
    EXPECT_EQ(left, 40);
    EXPECT_EQ(right, 40);
    // Above 100 is 100.
    EXPECT_TRUE(mixer.setWaveVolume(250));
    EXPECT_TRUE(has(amixer("Master"), "[100%]"));
}

TEST_F(AudioMixerTest, AnElementWithoutSwitchMutesAtLevelZero)
{
    AudioMixer mixer("zevmixer", SoundDeviceUsbHeadset);
    mixer.addMixerControl(AudioMixer::cWave, "Speaker", 0, false);
    EXPECT_TRUE(mixer.setWaveVolume(40));
    EXPECT_FALSE(mixer.setWaveVolume(0));
    // There is no [off] to look for here, so the percentage must show the mute. The opening
    // bracket matters: "0%]" alone would also match "[40%]".
    EXPECT_TRUE(has(amixer("Speaker"), "[0%]")) << amixer("Speaker");
    EXPECT_TRUE(mixer.setWaveVolume(40));
    EXPECT_TRUE(has(amixer("Speaker"), "[40%]")) << amixer("Speaker");
}

TEST_F(AudioMixerTest, UnboundAndMissingControlsAnswerFalse)
{
    AudioMixer mixer("zevmixer", SoundDeviceInternal);
    mixer.addMixerControl(AudioMixer::cMic, "Nothing", 0, true);
    EXPECT_FALSE(mixer.setVolume(40));
    EXPECT_FALSE(mixer.setLineVolume(40));
    EXPECT_FALSE(mixer.setCodecGain(40));
    EXPECT_FALSE(mixer.setSpeakerVolume(40));
    EXPECT_FALSE(mixer.setMicVolume(40));
}

TEST_F(AudioMixerTest, TheInternalMicrophoneStaysSilentWhileFlippedDown)
{
    // Both mixers claim to be flipped down and use the same element, so only the device type
    // differs. The internal one runs first and leaves 0 behind, so the headset's 22 must be newly
    // written.
    FlippedDownMixer internal("zevmixer", SoundDeviceInternal);
    internal.addMixerControl(AudioMixer::cMic, "Capture", 0, true);
    EXPECT_TRUE(internal.setMicVolume(70));
    EXPECT_TRUE(has(amixer("Capture"), "Capture 0 [0%]")) << amixer("Capture");

    FlippedDownMixer headset("zevmixer", SoundDeviceUsbHeadset);
    headset.addMixerControl(AudioMixer::cMic, "Capture", 0, true);
    EXPECT_TRUE(headset.setMicVolume(70));
    // 70 % of 0..31 is 22 (amixer rounds it to 71 %).
    EXPECT_TRUE(has(amixer("Capture"), "Capture 22 [")) << amixer("Capture");
}

} // namespace
