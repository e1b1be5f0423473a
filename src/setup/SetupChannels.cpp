// What the setup-pages manager does itself when a setup button is pressed or
// released: toggles of settings, the repeat keys, the popups, the holds, the
// confirmations of destructive actions, the security profiles and the audio
// device; and leaving or entering the setup pages.
#include "setup/Setup.h"

#include "base/Logger.h"
#include "core/App.h"
#include "core/SoundManagerInterface.h"
#include "core/TelnetInterface.h"
#include "core/ZeroConfInterface.h"
#include "kv/kvTask.h"
#include "phal/PHAL.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "setup/ChannelTable.h"
#include "setup/SetupCalibrationDevice.h"
#include "setup/SetupChannelIds.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupPageManager.h"
#include "setup/SetupWeb.h"

namespace {

Logger* log()
{
    return Logger::Instance();
}

// Start value of the countdown, set each time openConfirmation runs.
constexpr uint32_t c_confirmSeconds = 5;
constexpr long c_rebootPauseMs = 500;
constexpr const char* c_confirmPopup = "__confirmationDialog";
constexpr const char* c_calibratePage = "__calibrate";
constexpr const char* c_resolutionPage = "__resolution";

// 0 becomes 1, anything else 0.
uint16_t flipped(uint16_t value)
{
    return value == 0 ? 1 : 0;
}

// These three hold sleep suspended from the moment the question opens until runFirmwareAction or
// cancelPending resumes it. A new firmware action has to be added here, or it gets neither the
// suspension nor the matching resume.
bool isFirmwareConfirm(uint32_t channel)
{
    using namespace SetupChannel;
    return channel == c_firmwareKit || channel == c_factoryFirmware || channel == c_previousFirmware;
}

SleepManager* sleepManager(PHAL* phal)
{
    return phal ? phal->getSleepManager() : nullptr;
}

} // namespace

using namespace SetupChannel;

// One channel handler of the table below; each runs only for the half of
// the event its row answers.
struct Setup::ChannelHandlers {
    using Row = ChannelRow<void (*)(Setup&, const ChannelEvent&)>;
    static std::span<const Row> rows();

    // The press only starts the repeat, and the value is not changed here. Its rows answer both
    // halves of the event, because a missed release would leave the repeat running and the button
    // lit.
    static void repeatKey(Setup& setup, const ChannelEvent& event)
    {
        if (event.press())
            setup.startRepeat(event.channel);
        else
            setup.stopRepeat();
        setup.m_host.setChannel(event.channel, event.state);
    }
    static void masterVolumeMute(Setup& setup, const ChannelEvent&)
    {
        // The setting is flipped first, since the button and the screen are redrawn from it.
        setup.toggleSetting(&LocalRecord::volumeMute, &LocalInfo::setVolumeMute);
        setup.updateButton(c_masterVolumeMute, true);
        setup.updateScreen();
    }
    static void pageTracking(Setup& setup, const ChannelEvent&)
    {
        setup.toggleSetting(&LocalRecord::pageTrack, &LocalInfo::setPageTrack);
        setup.updateScreen();
    }
    static void functionShow(Setup& setup, const ChannelEvent&)
    {
        setup.toggleSetting(&LocalRecord::functionShow, &LocalInfo::setFunctionShow);
        setup.updateScreen();
        setup.m_host.invalidateScreen();
    }
    static void resolutionKey(Setup& setup, const ChannelEvent& event)
    {
        // On the calibration page either half of the event cancels the calibration, and the key
        // neither lights nor reaches the resolution handling.
        if (setup.m_host.currentPageName() == c_calibratePage) {
            setup.m_host.cancelCalibration();
        } else {
            setup.m_host.setChannel(event.channel, event.state);
            setup.m_host.resolutionKey(event.press());
        }
    }
    static void remoteLogin(Setup& setup, const ChannelEvent&)
    {
        LocalInfo& s = *setup.m_localInfo;
        setup.toggleSetting(&LocalRecord::telnetActive, &LocalInfo::setTelnetActive);
        const int profile = s.get(&LocalRecord::securityProfile);
        // SSH needs the remote login on and a security profile other than 0. With profile 0 the
        // toggle still changes the setting, but the server is told to stay off. The setting is
        // read after the toggle, so the new value counts.
        if (TelnetInterface* telnet = setup.m_services.telnet.get())
            telnet->enableSshServer(s.get(&LocalRecord::telnetActive) != 0 && profile != 0);
        if (PHAL* phal = setup.platform())
            phal->setLoginBanner(profile);
        setup.updateScreen();
        setup.m_host.invalidateScreen();
    }
    static void displayTimeoutDisable(Setup& setup, const ChannelEvent&)
    {
        setup.toggleSetting(&LocalRecord::panelTimeoutDisable, &LocalInfo::setPanelTimeoutDisable);
        setup.updateScreen();
    }
    static void colourPicker(Setup& setup, const ChannelEvent& event)
    {
        GfString name = event.channel == c_colourPicker ? "__colorPicker" : "__colorPickerOpacity";
        setup.resolvePopupName(name);
        setup.m_host.attachPopup(name, GfString());
    }
    static void setupPageKey(Setup& setup, const ChannelEvent&) { setup.toggleSetupPage(); }
    // The names are asked through the setup interface, which may be another
    // object than this one.
    static void keyboardPopup(Setup& setup, const ChannelEvent& event)
    {
        SetupInterface* registered = setup.m_services.setup.get();
        SetupInterface& names = registered ? *registered : setup;
        // The last case serves c_virtualKeyboardPopup, the one other channel the table sends here.
        GfString name = event.channel == c_keyboardPopup ? names.getKeyboardPopupName()
            : event.channel == c_keypadPopup             ? names.getKeypadPopupName()
                                                         : names.getVirtualKeyboardPopupName();
        setup.resolvePopupName(name);
        setup.m_host.attachPopup(name, GfString());
    }
    // Only on a platform with the calibration key: a short press calibrates;
    // held, the timer's steps open the touch test page.
    static void calibrationKey(Setup& setup, const ChannelEvent& event)
    {
        PHAL* phal = setup.platform();
        if (!phal || !phal->isTaveloS())
            return;
        if (event.press()) {
            // The count starts at 1 with the press. A release reads it to tell a short press from
            // a long one.
            setup.m_holdCount80 = 1;
            setup.timerStart(c_holdStepMs, 1, c_repeatTimerId);
            return;
        }
        // Reads and clears the count in one step, so a timer step at the same moment cannot slip
        // in between the two.
        const uint32_t held = setup.m_holdCount80.exchange(0);
        setup.timerStop(c_repeatTimerId);
        const GfString page = setup.m_host.currentPageName();
        // On the calibration and resolution pages the release cancels, however long the key was
        // held. Elsewhere a hold of c_longPress80Steps or more does nothing more here, as the
        // timer has already acted on it.
        if (page == c_calibratePage)
            setup.m_host.cancelCalibration();
        else if (page == c_resolutionPage)
            setup.m_host.cancelResolution();
        else if (held < c_longPress80Steps)
            setup.m_host.startCalibration();
    }
    // Null when the page is missing or is of another type, so each caller has to test the result.
    static SetupCalibrationDevice* calibration(Setup& setup)
    {
        return dynamic_cast<SetupCalibrationDevice*>(setup.getSetupPage(SetupPageId::CalibrationDevice));
    }
    // Not while the touch test runs.
    static void sensitivityStep(Setup& setup, const ChannelEvent& event)
    {
        SetupCalibrationDevice* device = calibration(setup);
        // refresh at the end would set the page to idle and clear the running mark in the middle
        // of a test.
        if (!device || device->isTestRunning())
            return;
        LocalInfo& s = *setup.m_localInfo;
        switch (event.channel) {
        case c_resistanceUp:
            s.incResistance();
            break;
        case c_resistanceDown:
            s.decResistance();
            break;
        case c_pressureUp:
            s.incPressure();
            break;
        case c_pressureDown:
            s.decPressure();
            break;
        case c_toleranceUp:
            s.incTolerance();
            break;
        // Only c_toleranceDown is left for this case: the table sends 83 to 86, 920 and 921 here.
        default:
            s.decTolerance();
            break;
        }
        device->refresh();
    }
    // The row answers press and release, so this runs twice for one touch of the key; the second
    // run writes the same saved values again.
    static void sensitivityRevert(Setup& setup, const ChannelEvent&)
    {
        if (SetupCalibrationDevice* device = calibration(setup)) {
            // The timer goes first, so that it does not run out on values that have just been put
            // back.
            setup.timerStop(c_touchTestTimerId);
            device->revert();
        }
    }
    static void touchTest(Setup& setup, const ChannelEvent&)
    {
        SetupCalibrationDevice* device = calibration(setup);
        if (!device)
            return;
        // One key starts and stops the test, and the device's own running mark decides which. The
        // timer limits a test that nobody stops, so a stop by hand has to end the timer too.
        if (!device->isTestRunning()) {
            device->startTest();
            setup.timerStart(c_touchTestMs, 1, c_touchTestTimerId);
        } else {
            device->stopTest();
            setup.timerStop(c_touchTestTimerId);
        }
    }
    static void sensitivityKeep(Setup& setup, const ChannelEvent&)
    {
        if (SetupCalibrationDevice* device = calibration(setup)) {
            setup.timerStop(c_touchTestTimerId);
            // The current values become the saved set before the settings are written, so a later
            // revert returns to these.
            device->keepCurrent();
            setup.saveSettings();
        }
    }
    // Only where the touch can be adjusted: held long enough, the release
    // opens the adjustment.
    static void touchAdjustmentKey(Setup& setup, const ChannelEvent& event)
    {
        if (!setup.m_host.hasTouchAdjustment())
            return;
        if (event.press()) {
            // Shares the timer with the calibration key but has a count of its own, so the two
            // holds are not mixed up.
            setup.m_holdCount90 = 1;
            setup.timerStart(c_holdStepMs, 1, c_repeatTimerId);
            return;
        }
        setup.timerStop(c_repeatTimerId);
        // True from c_longPress90Steps steps on. A shorter hold does nothing, unlike the
        // calibration key, where the short press is the one that acts on release.
        if (setup.m_holdCount90.exchange(0) > c_longPress90Steps - 1)
            setup.m_host.showTouchAdjustment();
    }
    static void headphones(Setup& setup, const ChannelEvent&)
    {
        LocalInfo& s = *setup.m_localInfo;
        // Flips the lowest bit and stores whether anything is left: 0 becomes 1 and 1 becomes 0.
        s.setHeadphones((s.get(&LocalRecord::headphones) ^ 1) != 0);
        // The speaker volume is given the headphones setting itself, read back after the change.
        if (SoundManagerInterface* sound = setup.m_services.sound.get())
            sound->setSpeakerVolume(static_cast<uint8_t>(s.get(&LocalRecord::headphones)));
        setup.updateScreen();
    }
    static void bassBoost(Setup& setup, const ChannelEvent&)
    {
        setup.toggleSetting(&LocalRecord::bassBoost, &LocalInfo::setBassBoost);
        setup.updateButton(c_bassBoostToggle, true);
        setup.updateScreen();
    }
    // The mutes kept per audio device, of the device in use.
    static void deviceMute(Setup& setup, const ChannelEvent& event)
    {
        LocalInfo& s = *setup.m_localInfo;
        // Asked once, so that the value read and the value written belong to the same device.
        const int device = setup.currentAudioDevice();
        if (event.channel == c_waveVolumeMute)
            s.setWaveVolumeMute(flipped(static_cast<uint16_t>(s.getWaveVolumeMute(device))), device);
        else if (event.channel == c_voipVolumeMute)
            s.setVoipVolumeMute(flipped(static_cast<uint16_t>(s.getVoipVolumeMute(device))), device);
        else
            s.setCodecGainMute(flipped(static_cast<uint16_t>(s.getCodecGainMute(device))), device);
        setup.updateButton(event.channel, true);
        setup.updateScreen();
    }
    static void lineVolumeMute(Setup& setup, const ChannelEvent&)
    {
        setup.toggleSetting(&LocalRecord::lineVolumeMute, &LocalInfo::setLineVolumeMute);
        setup.updateButton(c_lineVolumeMute, true);
        setup.updateScreen();
    }
    static void micVolumeMute(Setup& setup, const ChannelEvent&)
    {
        setup.toggleSetting(&LocalRecord::micVolumeMute, &LocalInfo::setMicVolumeMute);
        setup.updateButton(c_micVolumeMute, true);
        setup.updateScreen();
    }
    static void audioTest(Setup& setup, const ChannelEvent& event)
    {
        // The button follows press and release, while the sound starts on the press only and is
        // left out without a sound service.
        setup.m_host.setChannel(event.channel, event.state);
        SoundManagerInterface* sound = setup.m_services.sound.get();
        if (event.press() && sound)
            sound->playSound(setup.m_host.systemSoundPath("audioTest.wav"));
    }
    // Switching the synchronisation on asks first; off needs no question.
    static void deviceNameSync(Setup& setup, const ChannelEvent&)
    {
        LocalInfo& s = *setup.m_localInfo;
        if (s.get(&LocalRecord::deviceNameSync) == 0) {
            // The setting stays 0 for now; confirmPending switches it on, so a cancelled question
            // leaves nothing to undo.
            setup.openConfirmation(c_deviceNameSync, 4, GfString());
        } else {
            s.setDeviceNameSync(0);
            setup.updateScreen();
        }
    }
    static void factoryReset(Setup& setup, const ChannelEvent&)
    {
        // Only the question is opened here. The reset and the reboot follow in confirmPending when
        // the OK key is released.
        setup.openConfirmation(c_factoryReset, 0,
            "Are you sure you want to reset all system settings to manufacturing defaults? (Device will reboot)");
    }
    static void removeUserPages(Setup& setup, const ChannelEvent&)
    {
        setup.openConfirmation(
            c_removeUserPages, 1, "Are you sure you want to remove all user pages? (Device will reboot)");
    }
    static void confirmOk(Setup& setup, const ChannelEvent&) { setup.confirmPending(); }
    static void confirmCancel(Setup& setup, const ChannelEvent&) { setup.cancelPending(); }
    static void masterVolumeRefresh(Setup& setup, const ChannelEvent&)
    {
        LocalInfo& s = *setup.m_localInfo;
        // Writes the value back unchanged, so the setter runs again without muting or unmuting
        // anything.
        s.setVolumeMute(s.get(&LocalRecord::volumeMute));
        setup.updateButton(c_masterVolumeRefresh, true);
        setup.updateScreen();
    }
    static void waveVolumeRefresh(Setup& setup, const ChannelEvent&)
    {
        LocalInfo& s = *setup.m_localInfo;
        const int device = setup.currentAudioDevice();
        // The mute state of the device in use is written back as it is; the states of the other
        // devices are not touched.
        s.setWaveVolumeMute(static_cast<uint16_t>(s.getWaveVolumeMute(device)), device);
        setup.updateButton(c_waveVolumeRefresh, true);
        setup.updateScreen();
    }
    static void clearConnectionLogs(Setup& setup, const ChannelEvent&)
    {
        setup.openConfirmation(c_clearConnectionLogs, 2, GfString());
    }
    static void resetStatistics(Setup& setup, const ChannelEvent&)
    {
        setup.openConfirmation(c_resetStatistics, 3, GfString());
    }
    static void screenRefresh(Setup& setup, const ChannelEvent&)
    {
        setup.updateScreen();
        setup.m_host.invalidateScreen();
    }
    // The subclass has written the question of the firmware action already.
    static void firmwareAction(Setup& setup, const ChannelEvent& event)
    {
        // The three firmware actions share kind 11; the channel kept as pending tells them apart
        // later.
        setup.openConfirmation(event.channel, 11, GfString());
    }
    static void securityCurrentProfile(Setup& setup, const ChannelEvent&)
    {
        // Goes back to the stored profile and so drops a choice that was made but not applied.
        setup.m_securityChoice = setup.m_localInfo->get(&LocalRecord::securityProfile);
        setup.updateScreen();
    }
    // Only with a zero-configuration service.
    static void zeroConf(Setup& setup, const ChannelEvent&)
    {
        ZeroConfInterface* service = setup.m_services.zeroConf.get();
        // Leaves before the toggle, so the setting cannot say on when there is no service to
        // start.
        if (service == nullptr)
            return;
        setup.toggleSetting(&LocalRecord::zeroConfEnable, &LocalInfo::setZeroConfEnable);
        // Reads the setting after the toggle: 0 now means that the service was just switched off.
        if (setup.m_localInfo->get(&LocalRecord::zeroConfEnable) == 0)
            service->stop();
        else
            service->start();
        setup.updateScreen();
        setup.m_host.invalidateScreen();
    }
    static void flyout(Setup& setup, const ChannelEvent&)
    {
        setup.toggleSetting(&LocalRecord::flyoutEnable, &LocalInfo::setFlyoutEnable);
        setup.updateScreen();
    }
    // A radio group on press and release alike.
    static void timeoutPage(Setup& setup, const ChannelEvent& event)
    {
        // Lights the chosen button and clears the other three. For channel 1115 the feedback of
        // 1113, 1114 and 1116 goes to 0, that of 1115 to 1, and the page becomes 1115 - 1113 = 2.
        for (uint16_t other = c_timeoutPageDisplay; other <= c_timeoutPageShutdown; ++other)
            setup.m_host.setChannel(other, other == event.channel ? 1 : 0);
        setup.m_timeoutPage = event.channel - uint32_t { c_timeoutPageDisplay };
    }
    static void securityProfile(Setup& setup, const ChannelEvent& event)
    {
        // Channels 1133, 1134 and 1135 give profiles 0, 1 and 2. The choice is held in memory only
        // until applySecurityProfile stores it.
        setup.m_securityChoice = event.channel - uint32_t { c_securityStandard };
        setup.updateScreen();
    }
    static void securityApply(Setup& setup, const ChannelEvent&) { setup.applySecurityProfile(); }
    static void audioDevice(Setup& setup, const ChannelEvent& event) { setup.selectAudioDevice(event.channel); }
    // Held 2 s (the timer sets the flag and the feedback), the release runs
    // the test profile.
    static void testProfileKey(Setup& setup, const ChannelEvent& event)
    {
        if (event.press()) {
            // Cleared on each press, or the flag of an earlier long hold would make a short press
            // run the profile.
            setup.m_longPress1213 = false;
            setup.timerStart(c_longPressMs, 1, c_longPressTimerId);
        } else if (setup.m_longPress1213.load()) {
            setup.m_host.setChannel(c_testProfileKey, 1);
            setup.command("PROFILE-ACTIVE __mfg-test");
        } else {
            // Released too early: the timer is stopped so that it cannot set the flag after the
            // key is up.
            setup.timerStop(c_longPressTimerId);
            setup.m_host.setChannel(c_testProfileKey, 0);
        }
    }
    static void pictureViewPreview(Setup& setup, const ChannelEvent&)
    {
        setup.toggleSetting(&LocalRecord::picViewPreviewEnable, &LocalInfo::setPicViewPreviewEnable);
        setup.updateScreen();
    }
    static void fileSharing(Setup& setup, const ChannelEvent&)
    {
        setup.toggleSetting(&LocalRecord::fileSharingEnable, &LocalInfo::setFileSharingEnable);
        setup.updateScreen();
    }
};

// Maps channel numbers to handlers together with the half of the event each one wants. Keys that
// repeat or measure a hold need both halves, toggles take the press, and the two confirmation keys
// act on release. A range row names its first and last channel, so the numbers between them are
// taken as well: 83 to 86 all reach sensitivityStep. A new channel that falls inside such a range
// would be caught by it.
std::span<const Setup::ChannelHandlers::Row> Setup::ChannelHandlers::rows()
{
    using H = ChannelHandlers;
    constexpr ChannelOn press = ChannelOn::Press;
    constexpr ChannelOn release = ChannelOn::Release;
    constexpr ChannelOn both = ChannelOn::Both;
    // Static, because the span that is returned only points at the table and must outlive the
    // call.
    static constexpr Row table[] = {
        // Sounds.
        channelRows(c_masterVolumeUp, c_masterVolumeDown, both, &H::repeatKey),
        channelRow(c_masterVolumeMute, press, &H::masterVolumeMute),
        channelRow(c_masterVolumeRefresh, press, &H::masterVolumeRefresh),
        channelRow(c_headphonesToggle, press, &H::headphones),
        channelRow(c_bassBoostToggle, press, &H::bassBoost),
        channelRows(c_waveVolumeUp, c_waveVolumeDown, both, &H::repeatKey),
        channelRow(c_waveVolumeMute, press, &H::deviceMute),
        channelRow(c_waveVolumeRefresh, press, &H::waveVolumeRefresh),
        channelRows(c_lineVolumeUp, c_lineVolumeDown, both, &H::repeatKey),
        channelRow(c_lineVolumeMute, press, &H::lineVolumeMute),
        channelRows(c_micVolumeUp, c_micVolumeDown, both, &H::repeatKey),
        channelRow(c_micVolumeMute, press, &H::micVolumeMute),
        channelRow(c_audioTest, both, &H::audioTest),
        channelRows(c_voipVolumeUp, c_voipVolumeDown, both, &H::repeatKey),
        channelRow(c_voipVolumeMute, press, &H::deviceMute),
        channelRows(c_codecGainUp, c_codecGainDown, both, &H::repeatKey),
        channelRow(c_codecGainMute, press, &H::deviceMute),
        channelRows(c_audioInternal, c_audioReselect, press, &H::audioDevice),
        // Settings.
        channelRows(c_displayTimeoutUp, c_displayTimeoutDown, both, &H::repeatKey),
        channelRows(c_serialSpeedUp, c_serialSpeedDown, both, &H::repeatKey),
        channelRow(c_pageTrackingToggle, press, &H::pageTracking),
        channelRow(c_functionShowToggle, press, &H::functionShow),
        channelRow(c_resolutionKey, both, &H::resolutionKey),
        channelRows(c_idlePageUp, c_idlePageDown, both, &H::repeatKey),
        channelRow(c_remoteLoginToggle, press, &H::remoteLogin),
        channelRow(c_displayTimeoutDisable, press, &H::displayTimeoutDisable),
        channelRows(c_colourPicker, c_colourPickerOpacity, press, &H::colourPicker),
        channelRow(c_setupPageKey, press, &H::setupPageKey),
        channelRows(c_keyboardPopup, c_keypadPopup, press, &H::keyboardPopup),
        channelRow(c_virtualKeyboardPopup, press, &H::keyboardPopup),
        channelRows(c_keyboardLayoutNext, c_keyboardLayoutBack, both, &H::repeatKey),
        channelRow(c_screenRefresh, press, &H::screenRefresh),
        channelRow(c_zeroConfToggle, press, &H::zeroConf),
        channelRow(c_flyoutToggle, press, &H::flyout),
        channelRow(c_testProfileKey, both, &H::testProfileKey),
        channelRow(c_pictureViewPreviewToggle, press, &H::pictureViewPreview),
        channelRow(c_fileSharingToggle, press, &H::fileSharing),
        // Touch calibration.
        channelRow(c_calibrationKey, both, &H::calibrationKey),
        channelRows(c_resistanceUp, c_pressureDown, press, &H::sensitivityStep),
        channelRows(c_toleranceUp, c_toleranceDown, press, &H::sensitivityStep),
        channelRow(c_sensitivityRevert, both, &H::sensitivityRevert),
        channelRow(c_touchTest, press, &H::touchTest),
        channelRow(c_sensitivityKeep, press, &H::sensitivityKeep),
        channelRow(c_touchAdjustmentKey, both, &H::touchAdjustmentKey),
        // Confirmed actions and the confirmation popup.
        channelRow(c_deviceNameSync, press, &H::deviceNameSync),
        channelRow(c_factoryReset, press, &H::factoryReset),
        channelRow(c_removeUserPages, press, &H::removeUserPages),
        channelRow(c_clearConnectionLogs, press, &H::clearConnectionLogs),
        channelRow(c_resetStatistics, press, &H::resetStatistics),
        channelRow(c_firmwareKit, press, &H::firmwareAction),
        channelRows(c_factoryFirmware, c_previousFirmware, press, &H::firmwareAction),
        channelRow(c_confirmOk, release, &H::confirmOk),
        channelRow(c_confirmCancel, release, &H::confirmCancel),
        // Security.
        channelRow(c_securityCurrentProfile, press, &H::securityCurrentProfile),
        channelRows(c_securityStandard, c_securityDod, press, &H::securityProfile),
        channelRow(c_securityApply, press, &H::securityApply),
        // Power timeouts.
        channelRows(c_timeoutPageDisplay, c_timeoutPageShutdown, both, &H::timeoutPage),
        channelRows(c_timeoutStepFirst, c_timeoutStepLast, both, &H::repeatKey),
    };
    return table;
}

// Takes the field to read and the setter to write as member pointers, so the change goes through
// LocalInfo and not straight into the record. A value of 0 becomes 1, and 1 or 5 becomes 0.
void Setup::toggleSetting(uint16_t LocalRecord::*field, void (LocalInfo::*setter)(uint16_t))
{
    (m_localInfo->*setter)(flipped(m_localInfo->get(field)));
}

void Setup::checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source)
{
    // A channel without a row is logged and dropped. A channel with a row that does not answer
    // this half of the event, such as the release of a toggle, is dropped without a message.
    const ChannelHandlers::Row* row = findChannelRow(ChannelHandlers::rows(), channel);
    if (row == nullptr) {
        log()->Log(LogCat::Setup, LogLevel::Diag, "Setup::checkChannelInput port[%d] channel[%d] state[%d] not handled",
            port, channel, state);
        return;
    }
    if (row->answers(state))
        row->handler(*this, ChannelEvent { port, channel, state, source });
}

// Opens the one confirmation popup for the given channel. The channel is remembered in
// m_pendingConfirm, and confirmPending or cancelPending finishes the matter. There is a single
// pending slot, so a second call replaces the first action. The kind goes out as a level, and the
// question text is written only for the factory reset and the removal of user pages; the other
// callers pass an empty one that is not used.
void Setup::openConfirmation(uint32_t channel, uint8_t kind, const GfString& question)
{
    PHAL* phal = platform();
    if (isFirmwareConfirm(channel)) {
        // Sleep must not interrupt a firmware action, so it is held off from the question onwards.
        // The resume later has to name the same priority, 0.
        if (SleepManager* sleep = sleepManager(phal))
            sleep->suspendSleep(static_cast<SleepManager::suspendPriority>(0));
    }
    m_pendingConfirm = channel;
    m_host.sendLevel(c_confirmKindLevel, kind);
    // Set before the timer starts, so its first tick finds the full 5 seconds.
    m_confirmCountdown = c_confirmSeconds;
    timerStart(c_confirmPeriodMs, 0, c_confirmTimerId);
    // A firmware question gets no countdown text from here and its other texts are left alone, as
    // they have been filled in before this call.
    if (isFirmwareConfirm(channel)) {
        command(makeEnableCommand(411, false));
        command(makeShowCommand(413, true));
    } else if (channel == c_factoryReset || channel == c_removeUserPages) {
        command(makeShowCommand(413, true));
        updateConfirmCountdown();
        setButtonText(441, question);
        setButtonText(440, GfString());
    } else {
        updateConfirmCountdown();
        if (channel == c_clearConnectionLogs || channel == c_resetStatistics)
            setButtonText(440, GfString());
    }
    // Attached last, when the level, the buttons and the texts are already set, so the popup does
    // not appear with the content of an earlier question.
    m_host.attachPopup(c_confirmPopup, GfString());
}

// Carries out the action that openConfirmation stored. A missing PHAL or page skips its part of
// the work, and the popup is closed after the switch in either case. With nothing pending the
// value is 0, which reaches the default case and leaves just the closing steps.
void Setup::confirmPending()
{
    PHAL* phal = platform();
    App* app = App::getInstance();
    SetupPageManager* network = getSetupPage(SetupPageId::Network);
    SetupPageManager* diagnostics = getSetupPage(SetupPageId::Diagnostics);
    // One copy for the whole call, so the switch and runFirmwareAction work on the same action
    // even if the member changes meanwhile.
    const uint32_t pending = m_pendingConfirm;
    // The action may reboot: the confirmation is closed first in the record
    // of the pages, as an action that fails leaves it closed too.
    switch (pending) {
    case c_factoryReset:
        if (phal)
            phal->restoreDefaultSettings();
        // Gives the reset half a second before the reboot.
        kvTaskDelay(c_rebootPauseMs);
        app->rebootSystem(0);
        break;
    case c_removeUserPages:
        if (phal)
            phal->deleteUserPages();
        kvTaskDelay(c_rebootPauseMs);
        if (network) {
            // The network settings are loaded again once the user pages are gone, with a pause of
            // their own. The reboot thus comes after 1000 ms of pauses with a network page and
            // after 500 ms without one.
            network->loadNetworkSettings();
            kvTaskDelay(c_rebootPauseMs);
        }
        app->rebootSystem(1);
        break;
    case c_deviceNameSync:
        // Without the network page the setting stays as it is, since nothing could apply the name.
        if (network) {
            m_localInfo->setDeviceNameSync(flipped(m_localInfo->get(&LocalRecord::deviceNameSync)));
            updateScreen();
            // The question opens only while the setting is 0, so the flip normally gives 1. The
            // default name is then applied before the network settings are loaded and the
            // connections updated, so both steps see the new name.
            if (m_localInfo->get(&LocalRecord::deviceNameSync) != 0) {
                network->applyDefaultDeviceName();
                network->loadNetworkSettings();
                network->updateConnections(0);
            }
        }
        break;
    case c_clearConnectionLogs:
        if (diagnostics)
            diagnostics->clearConnectionLogs();
        break;
    case c_resetStatistics:
        if (diagnostics)
            diagnostics->resetStatistics();
        break;
    case c_firmwareKit:
    case c_factoryFirmware:
    case c_previousFirmware:
        runFirmwareAction(pending);
        break;
    default:
        break;
    }
    // Ends the countdown and frees the pending slot, so a further release of the OK key does not
    // repeat the action.
    m_confirmCountdown = 0;
    m_pendingConfirm = 0;
    m_host.detachPopup(c_confirmPopup);
    updateConfirmCountdown();
    setButtonText(1100, GfString());
}

// Runs one firmware action from the progress message to the result. Success with the firmware kit
// leads on to finishFirmware, success with the other two reboots the system, and a failure shows
// message 16.
void Setup::runFirmwareAction(uint32_t channel)
{
    PHAL* phal = platform();
    showWarningMessage(channel == c_firmwareKit ? 12 : 17, 0, false, GfString());
    // Stays false without a PHAL, which then ends in the same failure message as an action that
    // did not succeed.
    bool done = false;
    if (phal) {
        if (channel == c_firmwareKit)
            done = phal->prepareFirmware();
        else if (channel == c_factoryFirmware)
            done = phal->factoryFirmware();
        else
            done = phal->previousFirmware();
    }
    if (!done) {
        showWarningMessage(16, 0, true, GfString());
    } else if (channel == c_firmwareKit) {
        m_host.sendLevel(70, 13);
        // phal needs no test here: done can only have become true inside the block that checked
        // it.
        phal->finishFirmware();
    } else {
        App::getInstance()->rebootSystem(1);
    }
    // The counterpart of the suspension in openConfirmation. It stands after the branches so that
    // a failed action also lets the device sleep again.
    if (SleepManager* sleep = sleepManager(phal))
        sleep->resumeSleep(static_cast<SleepManager::suspendPriority>(0));
}

void Setup::cancelPending()
{
    m_confirmCountdown = 0;
    m_host.detachPopup(c_confirmPopup);
    setButtonText(1100, GfString());
    // Has to look at the pending channel before it is cleared below, otherwise sleep would stay
    // suspended after a cancelled firmware question.
    if (isFirmwareConfirm(m_pendingConfirm)) {
        if (SleepManager* sleep = sleepManager(platform()))
            sleep->resumeSleep(static_cast<SleepManager::suspendPriority>(0));
    }
    m_pendingConfirm = 0;
}

// Makes the chosen profile the stored one and brings passwords, web control, SSH, network
// announcement and login banner in line with it. The choice comes from securityProfile or
// securityCurrentProfile. The profile is stored before the services are handled, as the banner is
// set from the stored value near the end.
void Setup::applySecurityProfile()
{
    LocalInfo& s = *m_localInfo;
    // The user codes are cleared for each profile, also when the same one is applied again.
    if (SetupPageManager* passcode = getSetupPage(SetupPageId::Passcode))
        passcode->clearUserCodes();
    s.setSecurityProfile(static_cast<uint16_t>(m_securityChoice));
    TelnetInterface* telnet = m_services.telnet.get();
    // Profile 0 puts the factory page password on page password 4 and on the web login, and
    // switches SSH off whatever the remote login setting says. The web and zero-configuration
    // settings are not changed in this branch.
    if (m_securityChoice == 0) {
        const GfString passcode = s.getFactoryPagePass();
        s.setPagePass(4, passcode);
        s.setWebPassword(passcode);
        if (telnet)
            telnet->enableSshServer(false);
    } else {
        // No built-in password: the secure one comes from the product
        // configuration, and without one the passwords stay as they are.
        const GfString password = m_host.secureDefaultPassword();
        if (!password.empty()) {
            s.setPagePass(4, password);
            s.setWebPassword(password);
        } else {
            log()->Log(LogCat::Setup, LogLevel::Warn,
                "Setup::applySecurityProfile no secure default password configured; passwords kept");
        }
        // Stored before the web page is redrawn and the state reported, since both are meant to
        // show the server as off.
        s.setWebEnable(0);
        // The page shows the web-control server off and the master is told.
        if (auto* web = dynamic_cast<SetupWeb*>(getSetupPage(SetupPageId::Web))) {
            web->updateScreen();
            web->reportWebState();
        } else if (SetupPageManager* page = getSetupPage(SetupPageId::Web)) {
            // A web page of another type has no reportWebState, so it just redraws its buttons.
            page->updateButtons();
        }
        // The same rule as in remoteLogin: the profile is not 0 here, so the remote login setting
        // alone decides.
        if (telnet)
            telnet->enableSshServer(s.get(&LocalRecord::telnetActive) != 0);
        // The secure profiles announce nothing on the network.
        if (ZeroConfInterface* zeroConf = m_services.zeroConf.get(); zeroConf && zeroConf->stop())
            s.setZeroConfEnable(0);
    }
    if (PHAL* phal = platform())
        phal->setLoginBanner(s.get(&LocalRecord::securityProfile));
    // The password page is told last, when the profile and the new passwords are already stored.
    if (SetupPageManager* password = getSetupPage(SetupPageId::Password))
        password->applySecurityProfile();
    updateScreen();
    m_host.invalidateScreen();
}

void Setup::selectAudioDevice(uint16_t channel)
{
    LocalInfo& s = *m_localInfo;
    // Channels 1140, 1141 and 1142 store 1, 2 and 3. The reselect key 1143 skips this and works
    // with the device already stored.
    if (channel != c_audioReselect)
        s.setAudioSelect(static_cast<uint16_t>(channel - (c_audioInternal - 1)));
    if (SoundManagerInterface* sound = m_services.sound.get()) {
        const auto wanted = static_cast<SoundManagerDeviceType>(s.get(&LocalRecord::audioSelect));
        // After a successful switch the device the sound manager reports is stored, which need not
        // be the one asked for. If the switch fails, the wish stays in the settings and the
        // reselect key can try it again.
        if (sound->setAudio(wanted))
            s.setAudioSelect(static_cast<uint16_t>(sound->getAudio()));
    }
    // Mute and gain are kept per device, so their buttons have to be drawn again for the new one.
    updateButton(c_waveVolumeRefresh, true);
    updateButton(c_waveVolumeMute, true);
    updateButton(c_codecGainUp, true);
    updateScreen();
}

// The calibration and resolution pages are tested first: there the key only cancels, and going to
// the setup page takes another press.
void Setup::toggleSetupPage()
{
    const GfString page = m_host.currentPageName();
    if (page == c_calibratePage)
        m_host.cancelCalibration();
    else if (page == c_resolutionPage)
        m_host.cancelResolution();
    else if (page == c_setupPage)
        m_host.flipToPage(GfString());
    else
        m_host.flipToPage(c_setupPage);
}

void Setup::showConnectionStatus()
{
    // An open warning has priority: the status popup is not attached and its timer is not started.
    if (m_host.hasPopup(c_warningPopup))
        return;
    m_host.attachPopup(c_connectionPopup, GfString());
    timerStart(c_connectionPeriodMs, 0, c_connectionTimerId);
}
