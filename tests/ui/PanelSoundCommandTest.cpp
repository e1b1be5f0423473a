// The panel's sound commands: "@SOU" plays a sound of the project's sounds
// folder only, "^VOL", "^MUT" and "^ADS" change the settings and reach the
// sound manager, "^ICT" switches the intercom's test mode on a panel with
// SIP.
#include "PageTestSupport.h"
#include "core/App.h"
#include "core/SoundManagerInterface.h"
#include "event/ChannelDispatcher.h"
#include "event/CommandData.h"
#include "event/Router.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "support/FakePhal.h"
#include "ui/panel/Panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Stands in for the sound manager and writes the calls down as text, so a test can compare their
// order and arguments in one step. Played paths and stops are kept apart from the other calls, so
// they don't appear in the expected call lists.
class RecordingSound : public SoundManagerInterface {
public:
    int playSound(const GfString& path) override
    {
        played.emplace_back(path);
        return 1;
    }
    void stopSound() override { ++stops; }
    bool setWaveVolume(uint8_t level, SoundManagerDeviceType type) override
    {
        calls.push_back("wave " + std::to_string(level) + " " + std::to_string(type));
        return true;
    }
    bool muteWaveVolume(bool mute, uint8_t level, SoundManagerDeviceType type) override
    {
        calls.push_back("mute " + std::to_string(mute) + " " + std::to_string(level) + " " + std::to_string(type));
        return true;
    }
    // Devices 1 and 2 exist. A test picks device 3 to see a selection refused.
    bool checkAudioDevExists(SoundManagerDeviceType type) override { return type == 1 || type == 2; }
    bool setAudio(SoundManagerDeviceType type) override
    {
        calls.push_back("audio " + std::to_string(type));
        return true;
    }
    void enableTestMode() override { calls.push_back("test on"); }
    void disableTestMode() override { calls.push_back("test off"); }

    std::vector<std::string> played;
    std::vector<std::string> calls;
    int stops = 0;
};

class SoundPhal : public FakePhal {
public:
    // The answers come from plain fields, so a test can change the platform after SetUp() has
    // installed it.
    bool supportsSip() override { return sip; }
    bool usesMasterVolume() override { return masterVolume; }
    bool sip = true;
    bool masterVolume = false;
};

// The setup channels of port 0 pushed.
class PushLog : public Router {
public:
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification*) override
    {
        // Releases (state 0) and other ports are dropped, which leaves one entry for each push on
        // the setup port.
        if (port == 0 && state != 0)
            pushed.push_back(channel);
    }
    std::vector<uint16_t> pushed;
};

// Connects a real Panel to a recording sound manager, a platform that can be switched and a log of
// channel pushes. App, PHALKeeper, LocalInfo and ChannelDispatcher are shared by the whole test
// program, so SetUp() saves the platform and settings it will disturb and TearDown() puts them
// back.
class PanelSoundCommands : public pagetest::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        m_previousPhal = PHALKeeper::getInstance()->phal();
        PHALKeeper::getInstance()->setPhal(&phal);
        // The App takes over this object. The fixture keeps the pointer just to read the records
        // and must not delete it.
        sound = new RecordingSound;
        App::getInstance()->setSoundManager(sound);
        panel.setServices(panelServicesOf(*App::getInstance()));
        LocalInfo* settings = LocalInfo::getInstance();
        // Device 2 is the one the tests address, so its wave volume and mute are the ones to save.
        m_wave = settings->getWaveVolume(2);
        m_mute = settings->getWaveVolumeMute(2);
        m_select = settings->get(&LocalRecord::audioSelect);
        m_volume = settings->get(&LocalRecord::volume);
        m_volumeMute = settings->get(&LocalRecord::volumeMute);
        ChannelDispatcher::getInstance()->registerRouter(&pushes, 0);
    }
    void TearDown() override
    {
        // From here on the pointer in sound must not be used, since the App has let go of the
        // object.
        App::getInstance()->setSoundManager(nullptr);
        LocalInfo* settings = LocalInfo::getInstance();
        settings->setWaveVolume(m_wave, 2);
        settings->setWaveVolumeMute(m_mute, 2);
        settings->setAudioSelect(m_select);
        settings->setVolume(m_volume);
        settings->setVolumeMute(m_volumeMute);
        // pushes is a member of the fixture, so the dispatcher would be left with a dangling
        // pointer if it stayed registered. The same holds for phal below.
        ChannelDispatcher::getInstance()->unregisterRouter(&pushes, 0);
        PHALKeeper::getInstance()->setPhal(m_previousPhal);
        PageTest::TearDown();
    }
    // Hands the panel a command that carries a text, as the dispatcher of commands would, but
    // without any parsing.
    void text(uint32_t id, const char* value)
    {
        CommandData data;
        data.clear();
        data.id = id;
        // strncpy() writes no terminator when the text fills the given length. Copying one
        // character less leaves the last byte as clear() set it.
        std::strncpy(data.record<CmdTextRecord>().text, value, CommandData::c_textSize - 1);
        panel.executeCommand(data);
    }
    // The same for a command that carries numbers. The two words not given are 0.
    void words(uint32_t id, uint16_t first, uint16_t second)
    {
        CommandData data;
        data.clear();
        data.id = id;
        data.record<CmdWordsRecord>() = { { first, second, 0, 0 } };
        panel.executeCommand(data);
    }

    SoundPhal phal;
    Panel panel { timers };
    RecordingSound* sound = nullptr;
    PushLog pushes;

private:
    PHAL* m_previousPhal = nullptr;
    uint16_t m_wave = 0;
    uint16_t m_mute = 0;
    uint16_t m_select = 0;
    uint16_t m_volume = 0;
    uint16_t m_volumeMute = 0;
};

TEST_F(PanelSoundCommands, PlaysOnlyFromTheProjectSoundsFolder)
{
    text(145, "ding.wav");
    text(145, "chimes/door.mp3");
    // Neither the path that climbs out with ".." nor the absolute one may reach the sound manager,
    // so the list below holds two entries for four commands. A folder inside the sounds folder, as
    // in "chimes/door.mp3", is allowed.
    text(145, "../../../etc/shadow.wav");
    text(145, "/etc/x.wav");
    EXPECT_EQ(sound->played,
        (std::vector<std::string> {
            "/opt/qel/user/project/sounds/ding.wav", "/opt/qel/user/project/sounds/chimes/door.mp3" }));
    // An empty name stops the sound instead of playing one.
    text(145, "");
    EXPECT_EQ(sound->stops, 1);
}

TEST_F(PanelSoundCommands, VolumeMuteAndDeviceReachSettingsAndSoundManager)
{
    LocalInfo* settings = LocalInfo::getInstance();
    words(196, 40, 2);
    EXPECT_EQ(settings->getWaveVolume(2), 40);
    // Without a master volume the number is the reverse of the stored mute: 0 stores 1 (muted) and
    // 1 stores 0.
    words(197, 0, 2);
    EXPECT_EQ(settings->getWaveVolumeMute(2), 1);
    words(197, 1, 2);
    EXPECT_EQ(settings->getWaveVolumeMute(2), 0);
    words(198, 2, 0);
    EXPECT_EQ(settings->get(&LocalRecord::audioSelect), 2);
    // Device 3 does not exist, so no "audio 3" follows in the calls.
    words(198, 3, 0);
    // The mute calls carry the level stored before, 40, next to the flag, so that level has to be
    // set first.
    EXPECT_EQ(sound->calls, (std::vector<std::string> { "wave 40 2", "mute 1 40 2", "mute 0 40 2", "audio 2" }));
    // Five commands give five pushes in their order: 442 for the volume, 152 for each mute and
    // 1143 for each device selection, the refused one included.
    EXPECT_EQ(pushes.pushed, (std::vector<uint16_t> { 442, 152, 152, 1143, 1143 }));
}

// With one master volume, "^VOL" and "^MUT" set that volume and its mute
// (on for a number other than 0) and leave the devices' wave volumes alone;
// the setup pages, told on channel 441, apply it.
TEST_F(PanelSoundCommands, OneMasterVolumeTakesVolumeAndMute)
{
    phal.masterVolume = true;
    LocalInfo* settings = LocalInfo::getInstance();
    // Known wave values are stored first, so the checks at the end can tell that the commands left
    // them alone.
    settings->setWaveVolume(20, 2);
    settings->setWaveVolumeMute(0, 2);
    words(196, 65, 2);
    EXPECT_EQ(settings->get(&LocalRecord::volume), 65);
    // The number has the opposite sense here from the test above: 1 mutes and 0 unmutes.
    words(197, 1, 2);
    EXPECT_EQ(settings->get(&LocalRecord::volumeMute), 1);
    words(197, 0, 2);
    EXPECT_EQ(settings->get(&LocalRecord::volumeMute), 0);
    EXPECT_EQ(settings->getWaveVolume(2), 20);
    EXPECT_EQ(settings->getWaveVolumeMute(2), 0);
    // The panel itself makes no call to the sound manager in this mode. It just stores the value
    // and pushes 441, once per command.
    EXPECT_TRUE(sound->calls.empty());
    EXPECT_EQ(pushes.pushed, (std::vector<uint16_t> { 441, 441, 441 }));
}

// "^ICT" with its text: a text that begins with "ON" (as written) switches
// the test mode on, any other off; a panel without SIP does neither.
struct TestModeRow {
    const char* name;
    const char* text;
    bool sip;
    // The exact calls expected. An empty list means the sound manager must not be touched.
    std::vector<std::string> calls;
};

// Takes the whole setup of PanelSoundCommands and adds the row, so SetUp() and TearDown() run
// around every row.
class PanelIntercomTestMode : public PanelSoundCommands, public ::testing::WithParamInterface<TestModeRow> { };

TEST_P(PanelIntercomTestMode, SwitchesTheSoundManager)
{
    // This works after SetUp() because PHALKeeper holds a pointer to phal, not a copy.
    phal.sip = GetParam().sip;
    text(252, GetParam().text);
    EXPECT_EQ(sound->calls, GetParam().calls);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores. "ONCE" shows that two letters decide, and "on" that their case counts.
INSTANTIATE_TEST_SUITE_P(Rows, PanelIntercomTestMode,
    ::testing::Values(TestModeRow { "OnSwitchesOn", "ON", true, { "test on" } },
        TestModeRow { "AWordBeginningWithOnSwitchesOn", "ONCE", true, { "test on" } },
        TestModeRow { "OffSwitchesOff", "OFF", true, { "test off" } },
        TestModeRow { "LowerCaseOnSwitchesOff", "on", true, { "test off" } },
        TestModeRow { "NoTextSwitchesOff", "", true, { "test off" } },
        TestModeRow { "WithoutSipNothing", "ON", false, {} }),
    [](const ::testing::TestParamInfo<TestModeRow>& i) { return i.param.name; });

} // namespace
