#include "setup/Setup.h"

#include "core/App.h"
#include "core/SoundManagerInterface.h"
#include "core/ZeroConfInterface.h"
#include "phal/SleepManager.h"
#include "setup/PagedSetup.h"
#include "setup/SetupCalibrationDevice.h"
#include "support/FakePhal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The platform's hardware actions, written down instead of done.
class ActionPhal : public FakePhal {
public:
    void restoreDefaultSettings() override { actions.push_back("restoreDefaults"); }
    void deleteUserPages() override { actions.push_back("deleteUserPages"); }
    bool prepareFirmware() override { return actions.push_back("prepareFirmware"), m_firmwareWorks; }
    void finishFirmware() override { actions.push_back("finishFirmware"); }
    bool factoryFirmware() override { return actions.push_back("factoryFirmware"), m_firmwareWorks; }
    bool previousFirmware() override { return actions.push_back("previousFirmware"), m_firmwareWorks; }
    int setLoginBanner(int kind) override { return actions.push_back("banner " + std::to_string(kind)), 0; }
    bool usesMasterVolume() override { return true; }

    std::vector<std::string> actions;
    bool m_firmwareWorks = true;
};

// What the setup pages apply to the sound manager.
class RecordingSound : public SoundManagerInterface {
public:
    explicit RecordingSound(Lines& calls)
        : m_calls(calls)
    {
    }
    bool setVolume(uint8_t level) override { return note("setVolume " + std::to_string(level)); }
    bool setWaveVolume(uint8_t level, SoundManagerDeviceType type) override
    {
        return note("setWaveVolume " + std::to_string(level) + "," + std::to_string(type));
    }
    bool muteWaveVolume(bool mute, uint8_t level, SoundManagerDeviceType) override
    {
        return note("muteWaveVolume " + std::to_string(mute) + "," + std::to_string(level));
    }
    bool setMicVolume(uint8_t level) override { return note("setMicVolume " + std::to_string(level)); }
    bool muteMicVolume(bool mute, uint8_t level) override
    {
        return note("muteMicVolume " + std::to_string(mute) + "," + std::to_string(level));
    }
    bool setLineVolume(uint8_t level) override { return note("setLineVolume " + std::to_string(level)); }
    bool setSpeakerVolume(uint8_t level) override { return note("setSpeakerVolume " + std::to_string(level)); }
    bool setCodecGain(uint8_t gain, SoundManagerDeviceType) override
    {
        return note("setCodecGain " + std::to_string(gain));
    }
    bool reserved18(uint8_t value) override { return note("bass " + std::to_string(value)); }

private:
    bool note(const std::string& call)
    {
        m_calls.push_back(call);
        return true;
    }
    Lines& m_calls;
};

// What the setup pages ask of the zero-configuration service.
class RecordingZeroConf : public ZeroConfInterface {
public:
    explicit RecordingZeroConf(Lines& calls, bool stops = true)
        : m_calls(calls)
        , m_stops(stops)
    {
    }
    void start() override { m_calls.push_back("start"); }
    bool stop() override { return m_calls.push_back("stop"), m_stops; }

private:
    Lines& m_calls;
    bool m_stops;
};

class SetupChannels : public PagedSetupTest<ActionPhal> {
protected:
    void press(uint16_t channel) { setup->checkChannelInput(0, channel, 1, nullptr); }
    void release(uint16_t channel) { setup->checkChannelInput(0, channel, 0, nullptr); }
};

// A switch of the settings and what a press, a release and both do to it.
struct ToggleRow {
    const char* name;
    uint16_t channel;
    int state;
    uint16_t LocalRecord::*field;
    bool flips;
    const char* line; // a line the handler records, or ""
};

class SetupToggles : public SetupChannels, public ::testing::WithParamInterface<ToggleRow> { };

TEST_P(SetupToggles, FlipTheirSetting)
{
    const uint16_t before = settings.get(GetParam().field);
    setup->checkChannelInput(0, GetParam().channel, GetParam().state, nullptr);
    const uint16_t after = settings.get(GetParam().field);
    EXPECT_EQ(after, GetParam().flips ? (before == 0 ? 1 : 0) : before);
    if (*GetParam().line != '\0') {
        const std::string line = std::string(GetParam().line)
            + (GetParam().line[0] == 'c' && GetParam().line[1] == 'h' ? std::to_string(after) : "");
        EXPECT_EQ(record.count(line), 1u) << ::testing::PrintToString(record.lines());
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, SetupToggles,
    ::testing::Values(ToggleRow { "MutePressed", 8, 1, &LocalRecord::volumeMute, true, "ch 8=" },
        ToggleRow { "MuteReleased", 8, 0, &LocalRecord::volumeMute, false, "" },
        ToggleRow { "PageTrack", 19, 1, &LocalRecord::pageTrack, true, "ch 19=" },
        ToggleRow { "FunctionShowRedraws", 20, 1, &LocalRecord::functionShow, true, "redraw" },
        ToggleRow { "RemoteLogin", 28, 1, &LocalRecord::telnetActive, true, "ch 28=" },
        ToggleRow { "Bass", 149, 1, &LocalRecord::bassBoost, true, "ch 149=" },
        ToggleRow { "LineMute", 155, 1, &LocalRecord::lineVolumeMute, true, "ch 155=" },
        ToggleRow { "MicMute", 158, 1, &LocalRecord::micVolumeMute, true, "ch 158=" },
        ToggleRow { "MicMuteReleased", 158, 0, &LocalRecord::micVolumeMute, false, "" },
        ToggleRow { "Flyout", 1112, 1, &LocalRecord::flyoutEnable, true, "ch 1112=" },
        ToggleRow { "PictureViewPreview", 1214, 1, &LocalRecord::picViewPreviewEnable, true, "ch 1214=" },
        ToggleRow { "FileSharing", 1215, 1, &LocalRecord::fileSharingEnable, true, "ch 1215=" },
        ToggleRow { "ZeroConfWithoutTheServiceStays", 1111, 1, &LocalRecord::zeroConfEnable, false, "" },
        ToggleRow { "RefreshingTheVolumeKeepsTheMute", 441, 1, &LocalRecord::volumeMute, false, "ch 8=" },
        ToggleRow { "DisplayTimeoutOff", 38, 1, &LocalRecord::panelTimeoutDisable, true, "ch 38=" },
        ToggleRow { "DisplayTimeoutOffReleased", 38, 0, &LocalRecord::panelTimeoutDisable, false, "" }),
    [](const ::testing::TestParamInfo<ToggleRow>& row) { return std::string(row.param.name); });

// What one event of a channel shows: the lines that begin with a prefix.
struct EventRow {
    const char* name;
    uint16_t channel;
    int state;
    const char* page; // the current page
    const char* prefix;
    Lines shown;
};

class SetupEvents : public SetupChannels, public ::testing::WithParamInterface<EventRow> { };

TEST_P(SetupEvents, Show)
{
    host.m_currentPage = GetParam().page;
    setup->checkChannelInput(0, GetParam().channel, GetParam().state, nullptr);
    EXPECT_EQ(record.with(GetParam().prefix), GetParam().shown) << ::testing::PrintToString(record.lines());
}

INSTANTIATE_TEST_SUITE_P(Channels, SetupEvents,
    ::testing::Values(EventRow { "ResolutionKeyMirrors", 24, 1, "__setup", "ch 24=", { "1" } },
        EventRow { "ResolutionKeyOnTheCalibrationCancelsIt", 24, 0, "__calibrate", "", { "cancelCalibration" } },
        EventRow { "KeyboardPopup", 74, 1, "__setup", "attach ", { "__keyboard@" } },
        EventRow { "KeypadPopup", 75, 1, "__setup", "attach ", { "__keypad@" } },
        EventRow { "VirtualKeyboardPopup", 78, 1, "__setup", "attach ", { "__keyboardVirtual@" } },
        EventRow { "KeyboardPopupNotOnRelease", 74, 0, "__setup", "attach ", {} },
        EventRow { "HeadphonesOn", 148, 1, "__setup", "ch 148=", { "1" } },
        EventRow { "WaveMute", 152, 1, "__setup", "ch 152=", { "1" } },
        EventRow { "VoipMute", 173, 1, "__setup", "ch 173=", { "1" } },
        EventRow { "CodecGainMute", 176, 1, "__setup", "ch 176=", { "1" } },
        EventRow { "WaveMuteNotOnRelease", 152, 0, "__setup", "ch 152=", {} },
        EventRow { "RefreshingTheWaveVolumeKeepsItsMute", 442, 1, "__setup", "ch 152=", { "0" } },
        EventRow { "AudioTestMirrorsBothHalves", 159, 0, "__setup", "ch 159=", { "0" } },
        EventRow { "DeviceNameSyncAsksFirst", 297, 1, "__setup", "lvl 110=", { "4" } },
        EventRow { "ResetStatisticsAsksFirst", 769, 1, "__setup", "lvl 110=", { "3" } },
        EventRow { "ScreenRefreshRedraws", 800, 1, "__setup", "redraw", { "" } },
        EventRow { "UsbHeadsetChosen", 1141, 1, "__setup", "ch 1141=", { "1" } },
        EventRow { "BluetoothHeadsetChosen", 1142, 1, "__setup", "ch 1142=", { "1" } },
        EventRow { "CalibrationKeyShortPressCalibrates", 80, 0, "__setup", "", { "startCalibration" } },
        EventRow { "CalibrationKeyOnTheResolutionPageCancelsIt", 80, 0, "__resolution", "cancel", {} },
        EventRow { "UnknownChannelDoesNothing", 999, 1, "__setup", "", {} }),
    [](const ::testing::TestParamInfo<EventRow>& row) { return std::string(row.param.name); });

TEST_F(SetupChannels, DeviceNameSyncSwitchesOffWithoutAQuestion)
{
    settings.setDeviceNameSync(1);
    press(297);
    EXPECT_EQ(settings.get(&LocalRecord::deviceNameSync), 0);
    EXPECT_EQ(record.count("attach __confirmationDialog@"), 0u);
}

TEST_F(SetupChannels, TheCalibrationKeyWantsItsPlatform)
{
    phal.m_taveloS = false;
    press(80);
    release(80);
    EXPECT_TRUE(record.lines().empty());
    EXPECT_FALSE(setup->isTimerRunning(Setup::c_repeatTimerId));
}

TEST_F(SetupChannels, TheAudioDeviceKeyAgainKeepsTheStoredDevice)
{
    press(1142);
    press(1143);
    EXPECT_EQ(settings.get(&LocalRecord::audioSelect), 3);
    press(1140);
    EXPECT_EQ(settings.get(&LocalRecord::audioSelect), 1);
}

TEST_F(SetupChannels, TheTouchAdjustmentKeyShowsNothingOnAShortPress)
{
    host.m_touchAdjustment = true;
    press(90);
    EXPECT_TRUE(setup->isTimerRunning(Setup::c_repeatTimerId));
    release(90);
    EXPECT_FALSE(setup->isTimerRunning(Setup::c_repeatTimerId));
    EXPECT_EQ(record.count("showTouchAdjustment"), 0u);
}

// The sensitivity keys and the touch test with the calibration page.
class SetupSensitivity : public SetupChannels {
protected:
    void SetUp() override
    {
        SetupChannels::SetUp();
        setup->pages[static_cast<size_t>(SetupPageId::CalibrationDevice)]
            = std::make_unique<SetupCalibrationDevice>(*setup);
        settings.setResistance(500);
        settings.setPressure(500);
    }
};

TEST_F(SetupSensitivity, StepsOnPressOnly)
{
    press(83);
    release(83);
    EXPECT_EQ(settings.get(&LocalRecord::resistance), 510);
    press(84);
    press(84);
    EXPECT_EQ(settings.get(&LocalRecord::resistance), 490);
    press(85);
    EXPECT_EQ(settings.get(&LocalRecord::pressure), 510);
    press(86);
    press(86);
    EXPECT_EQ(settings.get(&LocalRecord::pressure), 490);
}

TEST_F(SetupSensitivity, TheTouchTestRunsOnTheFirstPressAndStopsOnTheNext)
{
    press(88);
    EXPECT_TRUE(setup->isTimerRunning(Setup::c_touchTestTimerId));
    press(83);
    EXPECT_EQ(settings.get(&LocalRecord::resistance), 500);
    press(88);
    EXPECT_FALSE(setup->isTimerRunning(Setup::c_touchTestTimerId));
    press(83);
    EXPECT_EQ(settings.get(&LocalRecord::resistance), 510);
}

TEST_F(SetupSensitivity, RevertAndKeepEndTheTouchTest)
{
    press(88);
    release(87);
    EXPECT_FALSE(setup->isTimerRunning(Setup::c_touchTestTimerId));
    press(88);
    press(89);
    EXPECT_FALSE(setup->isTimerRunning(Setup::c_touchTestTimerId));
}

TEST_F(SetupChannels, RepeatKeysStartOnPressAndStopOnRelease)
{
    press(153);
    EXPECT_EQ(setup->keyCode(), 153u);
    EXPECT_TRUE(setup->isTimerRunning(Setup::c_repeatTimerId));
    release(153);
    EXPECT_EQ(setup->keyCode(), 0u);
    EXPECT_FALSE(setup->isTimerRunning(Setup::c_repeatTimerId));
    EXPECT_EQ(record.with("ch 153="), (Lines { "1", "0" }));
}

TEST_F(SetupChannels, TheTimeoutPagesAreARadioGroupOnPressAndRelease)
{
    press(1115);
    EXPECT_EQ(record.with("ch "), (Lines { "1113=0", "1114=0", "1115=1", "1116=0" }));
    record.clear();
    release(1114);
    EXPECT_EQ(record.with("ch "), (Lines { "1113=0", "1114=1", "1115=0", "1116=0" }));
}

TEST_F(SetupChannels, TheColourPickerPrefersTheProjectsPopup)
{
    press(68);
    host.m_popups.insert("_colorPickerOpacity");
    press(69);
    release(68);
    EXPECT_EQ(record.with("attach "), (Lines { "__colorPicker@", "_colorPickerOpacity@" }));
}

TEST_F(SetupChannels, TheSetupPageToggles)
{
    host.m_currentPage = "__setup";
    press(73);
    host.m_currentPage = "Home";
    press(73);
    host.m_currentPage = "__calibrate";
    press(73);
    EXPECT_EQ(record.lines(), (Lines { "flip ", "flip __setup", "cancelCalibration" }));
}

TEST_F(SetupChannels, ALongPressOf1213RunsTheTestProfile)
{
    press(1213);
    run(1975);
    release(1213);
    EXPECT_EQ(record.lines(), (Lines { "ch 1213=0" }));
    record.clear();
    press(1213);
    run(2000);
    EXPECT_EQ(record.lines(), (Lines { "ch 1213=1" }));
    release(1213);
    EXPECT_EQ(record.lines(), (Lines { "ch 1213=1", "ch 1213=1", "cmd PROFILE-ACTIVE __mfg-test" }));
}

TEST_F(SetupChannels, AConfirmationIsLockedForFiveSeconds)
{
    press(410);
    EXPECT_EQ(record.lines(),
        (Lines { "lvl 110=0", "cmd ^SHO-413,1", "lvl 111=5", "cmd ^ENA-411,0",
            "cmd ^TXT-441,0,Are you sure you want to reset all system settings to manufacturing defaults? (Device "
            "will reboot)",
            "cmd ^TXT-440,0,", "attach __confirmationDialog@" }));
    record.clear();
    run(4975);
    EXPECT_EQ(record.with("lvl 111="), (Lines { "4", "3", "2", "1" }));
    EXPECT_EQ(record.count("cmd ^ENA-411,1"), 0u);
    run(25);
    EXPECT_EQ(record.with("lvl 111=").back(), "0");
    EXPECT_EQ(record.count("cmd ^ENA-411,1"), 1u);
    EXPECT_FALSE(setup->isTimerRunning(Setup::c_confirmTimerId));
}

TEST_F(SetupChannels, AnotherConfirmationReplacesThePendingOneAndRestartsTheCount)
{
    press(410);
    run(3000);
    press(411);
    record.clear();
    run(3000);
    EXPECT_EQ(record.with("lvl 111="), (Lines { "4", "3", "2" }));
    release(412);
    EXPECT_EQ(phal.actions, (Lines { "deleteUserPages" }));
    EXPECT_EQ(record.count("hide __confirmationDialog"), 1u);
}

TEST_F(SetupChannels, OkWithNothingPendingOnlyCloses)
{
    press(412);
    EXPECT_TRUE(record.lines().empty());
    release(412);
    EXPECT_EQ(
        record.lines(), (Lines { "hide __confirmationDialog", "lvl 111=0", "cmd ^ENA-411,1", "cmd ^TXT-1100,0," }));
    EXPECT_TRUE(phal.actions.empty());
}

TEST_F(SetupChannels, CancelRunsNothing)
{
    press(765);
    release(413);
    release(412);
    EXPECT_EQ(record.count("hide __confirmationDialog"), 2u);
    EXPECT_TRUE(phal.actions.empty());
}

struct FirmwareRow {
    const char* name;
    uint16_t channel;
    bool works;
    Lines actions;
    Lines messages;
};

class SetupFirmware : public SetupChannels, public ::testing::WithParamInterface<FirmwareRow> { };

TEST_P(SetupFirmware, ConfirmedActions)
{
    phal.m_firmwareWorks = GetParam().works;
    press(GetParam().channel);
    EXPECT_EQ(record.with("lvl 110="), (Lines { "11" }));
    release(412);
    EXPECT_EQ(phal.actions, GetParam().actions);
    EXPECT_EQ(record.with("lvl 70="), GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(Channels, SetupFirmware,
    ::testing::Values(
        FirmwareRow { "UpgradeDone", 1089, true, { "prepareFirmware", "finishFirmware" }, { "12", "13" } },
        FirmwareRow { "UpgradeFailed", 1089, false, { "prepareFirmware" }, { "12", "16" } },
        FirmwareRow { "FactoryFailed", 1137, false, { "factoryFirmware" }, { "17", "16" } },
        FirmwareRow { "PreviousFailed", 1138, false, { "previousFirmware" }, { "17", "16" } }),
    [](const ::testing::TestParamInfo<FirmwareRow>& row) { return std::string(row.param.name); });

TEST_F(SetupChannels, TheStandardProfilePutsTheSetupPasscodeBack)
{
    settings.setWebPassword("secret99");
    press(1134);
    press(1133);
    press(1136);
    EXPECT_EQ(settings.get(&LocalRecord::securityProfile), 0);
    EXPECT_EQ(settings.get(&LocalRecord::webPassword), settings.getFactoryPagePass());
    EXPECT_EQ(phal.actions, (Lines { "banner 0" }));
}

TEST_F(SetupChannels, ASecureProfileTakesTheConfiguredPasswordAndStopsTheWebServer)
{
    host.m_securePassword = "Str0ng!pw";
    settings.setWebEnable(1);
    press(1135);
    press(1136);
    EXPECT_EQ(settings.get(&LocalRecord::securityProfile), 2);
    EXPECT_EQ(settings.get(&LocalRecord::webPassword), "Str0ng!pw");
    EXPECT_EQ(settings.getPagePass(4), "Str0ng!pw");
    EXPECT_EQ(settings.get(&LocalRecord::webEnable), 0);
    EXPECT_EQ(phal.actions, (Lines { "banner 2" }));
}

TEST_F(SetupChannels, ASecureProfileWithoutAConfiguredPasswordKeepsThePasswords)
{
    settings.setWebPassword("secret99");
    press(1134);
    press(1136);
    EXPECT_EQ(settings.get(&LocalRecord::securityProfile), 1);
    EXPECT_EQ(settings.get(&LocalRecord::webPassword), "secret99");
}

struct ZeroConfRow {
    const char* name;
    std::vector<uint16_t> presses;
    bool stops; // the service's answer to a stop
    Lines calls;
    uint16_t enabled; // zeroConfEnable afterwards
};

class SetupZeroConf : public SetupChannels, public ::testing::WithParamInterface<ZeroConfRow> { };

TEST_P(SetupZeroConf, TheServiceFollowsTheSetting)
{
    Lines calls;
    settings.setZeroConfEnable(0);
    // App owns the service it is given.
    App::getInstance()->setZeroConf(new RecordingZeroConf(calls, GetParam().stops));
    for (uint16_t channel : GetParam().presses)
        press(channel);
    App::getInstance()->setZeroConf(nullptr);
    EXPECT_EQ(calls, GetParam().calls);
    EXPECT_EQ(settings.get(&LocalRecord::zeroConfEnable), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(Channels, SetupZeroConf,
    ::testing::Values(ZeroConfRow { "SwitchedOn", { 1111 }, true, { "start" }, 1 },
        ZeroConfRow { "SwitchedOnAndOff", { 1111, 1111 }, true, { "start", "stop" }, 0 },
        ZeroConfRow { "ASecureProfileStopsIt", { 1111, 1134, 1136 }, true, { "start", "stop" }, 0 },
        ZeroConfRow { "AStopThatFailsKeepsTheSetting", { 1111, 1135, 1136 }, false, { "start", "stop" }, 1 },
        ZeroConfRow { "TheStandardProfileLeavesIt", { 1111, 1133, 1136 }, true, { "start" }, 1 }),
    [](const ::testing::TestParamInfo<ZeroConfRow>& row) { return std::string(row.param.name); });

TEST_F(SetupChannels, ThePendingProfileIsTheCurrentOneAgainOn1110)
{
    press(1135);
    record.clear();
    press(1110);
    EXPECT_EQ(record.with("ch 113"), (Lines { "3=1", "4=0", "5=0" }));
}

class SetupRefresh : public SetupChannels {
protected:
    void SetUp() override
    {
        SetupChannels::SetUp();
        App::getInstance()->setSoundManager(new RecordingSound(calls));
    }
    void TearDown() override
    {
        App::getInstance()->setSoundManager(nullptr);
        SetupChannels::TearDown();
    }
    Lines calls;
};

TEST_F(SetupRefresh, TheHeadphonesKeyTellsTheSpeaker)
{
    settings.setHeadphones(false);
    press(148);
    EXPECT_TRUE(settings.get(&LocalRecord::headphones));
    press(148);
    release(148);
    EXPECT_FALSE(settings.get(&LocalRecord::headphones));
    Lines speaker;
    for (const std::string& call : calls)
        if (call.rfind("setSpeakerVolume", 0) == 0)
            speaker.push_back(call);
    EXPECT_EQ(speaker, (Lines { "setSpeakerVolume 1", "setSpeakerVolume 0" }));
}

TEST_F(SetupRefresh, AddressZeroWritesEveryTextAndAppliesEverySetting)
{
    settings.setLineVolume(40);
    settings.setMicVolume(30);
    settings.setVolume(70);
    setup->updateButton(0, true);
    Lines texts;
    for (const std::string& line : record.with("cmd ^TXT-"))
        texts.push_back(line.substr(0, line.find(',')));
    EXPECT_EQ(
        texts, (Lines { "414", "37", "1122", "1123", "1124", "1125", "32", "35", "43", "46", "44", "47", "45", "42" }));
    // Wave, VoIP and codec gain keep their defaults of 50.
    EXPECT_EQ(record.with("lvl "), (Lines { "3=70", "4=50", "9=50", "5=40", "10=50", "6=30" }));
    EXPECT_EQ(record.with("lvl16 ").size(), 4u);
    EXPECT_EQ(calls,
        (Lines { "bass 1", "setVolume 70", "muteWaveVolume 0,50", "setWaveVolume 50,1", "setLineVolume 40",
            "setCodecGain 50", "muteMicVolume 0,30", "setMicVolume 30", "setSpeakerVolume 0" }));
}

TEST_F(SetupRefresh, TheBassAndHeadphoneSwitchesReachTheSoundManager)
{
    settings.setBassBoost(1);
    settings.setHeadphones(true);
    setup->updateButton(149, true);
    setup->updateButton(148, true);
    EXPECT_EQ(calls, (Lines { "bass 0", "setSpeakerVolume 1" }));
    EXPECT_TRUE(record.with("cmd ").empty());
}

TEST_F(SetupRefresh, WithoutLevelsTheTextsAndTheTimeoutLevelsStillGo)
{
    setup->updateButton(0, false);
    EXPECT_TRUE(record.with("lvl ").empty());
    EXPECT_EQ(record.with("lvl16 ").size(), 4u);
    EXPECT_FALSE(record.with("cmd ^TXT-44,0,").empty());
}

TEST_F(SetupRefresh, AMutedLineIsAppliedAsZero)
{
    settings.setLineVolume(40);
    settings.setLineVolumeMute(1);
    setup->updateButton(155, true);
    EXPECT_EQ(calls, (Lines { "setLineVolume 0" }));
    EXPECT_EQ(record.with("cmd "), (Lines { "^TXT-44,0,40" }));
}

TEST_F(SetupRefresh, ADisplayTimeoutOfZeroTurnsStandbyAndHibernateOff)
{
    settings.setPanelStandByTimeout(2, 0);
    settings.setPanelHibernateTimeout(3, 0);
    settings.setPanelTimeoutIndex(0, 0);
    setup->updateButton(1119, true);
    EXPECT_EQ(settings.get(&LocalRecord::panelStandByTimeout), 0);
    EXPECT_EQ(settings.get(&LocalRecord::panelHibernateTimeout), 0);
    EXPECT_EQ(record.with("cmd "), (Lines { "^TXT-1122,0,Off", "^TXT-1123,0,Off", "^TXT-1124,0,Off" }));
    EXPECT_EQ(record.with("lvl16 "), (Lines { "407=0", "408=0", "409=0" }));
}

TEST_F(SetupRefresh, TheStepKeysOfTheTimeoutPagesRefreshOnlyTheirPage)
{
    settings.setPanelTimeoutIndex(4, 0);
    settings.setPanelHibernateTimeout(3, 0);
    press(1115);
    record.clear();
    setup->updateButton(1117, true);
    EXPECT_EQ(record.lines(), (Lines { "cmd ^TXT-1124,0,1 h", "lvl16 409=60" }));
    record.clear();
    // A display timeout of 10 minutes shows as 100 on its bargraph.
    setup->updateButton(1120, true);
    EXPECT_EQ(
        record.lines(), (Lines { "cmd ^TXT-1122,0,10 m", "lvl16 407=100", "cmd ^TXT-1124,0,1 h", "lvl16 409=60" }));
}

TEST_F(SetupRefresh, DuringACallTheOutputTakesTheVoipVolume)
{
    settings.setWaveVolume(20, 1);
    settings.setVoipVolume(70, 1);
    setup->voipStart();
    calls.clear();
    setup->updateButton(152, true);
    EXPECT_EQ(calls, (Lines { "muteWaveVolume 0,70" }));
    setup->voipEnd();
    calls.clear();
    setup->updateButton(152, true);
    EXPECT_EQ(calls, (Lines { "muteWaveVolume 0,20" }));
}

TEST_F(SetupRefresh, TheTimeoutsGoToTheSleepManager)
{
    SleepManager sleep(timers);
    phal.m_sleep = &sleep;
    settings.setPanelTimeoutIndex(4, 0);
    settings.setShutdown(2, 0);
    setup->updateButton(0, true);
    // 10 minutes: the display goes off after 600 s and dims after half of
    // that, at most 300 s.
    EXPECT_EQ(sleep.getDisplayOffTime(), 600);
    EXPECT_EQ(sleep.getDimTime(), 300);
    EXPECT_EQ(sleep.getShutdownTime(), settings.getShutdownValue() * 60);
    EXPECT_EQ(record.with("lvl16 410=").back(), std::to_string(settings.getShutdownValue()));
    phal.m_sleep = nullptr;
}

TEST_F(SetupRefresh, TheSerialSpeedOfAnUnknownCodeIs38400)
{
    setup->updateButton(14, true);
    EXPECT_EQ(record.with("cmd ^TXT-42,0,").size(), 1u);
}

struct FormatRow {
    const char* name;
    bool seconds;
    uint32_t value;
    const char* text;
};

class SetupFormat : public SetupChannels, public ::testing::WithParamInterface<FormatRow> { };

TEST_P(SetupFormat, Timeouts)
{
    const GfString& text
        = GetParam().seconds ? setup->formatSeconds(GetParam().value) : setup->formatMinutes(GetParam().value);
    EXPECT_EQ(std::string(text.c_str()), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Refresh, SetupFormat,
    ::testing::Values(FormatRow { "ZeroMinutesIsOff", false, 0, "Off" }, FormatRow { "Minutes", false, 45, "45 m" },
        FormatRow { "AnHour", false, 60, "1 h" }, FormatRow { "HoursAreWhole", false, 150, "2 h" },
        FormatRow { "ZeroSecondsIsOff", true, 0, "Off" }, FormatRow { "Seconds", true, 30, "30 s" },
        FormatRow { "SecondsAsMinutes", true, 90, "1 m" }, FormatRow { "SecondsAsHours", true, 7200, "2 h" }),
    [](const ::testing::TestParamInfo<FormatRow>& row) { return std::string(row.param.name); });

} // namespace
