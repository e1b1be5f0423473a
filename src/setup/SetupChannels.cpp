// What the setup-pages manager does itself when a setup button is pressed or
// released: toggles of settings, the repeat keys, the popups, the holds, the
// confirmations of destructive actions, the security profiles and the audio
// device; and leaving or entering the setup pages.
#include "setup/Setup.h"

#include "base/Logger.h"
#include "core/App.h"
#include "core/SoundManagerInterface.h"
#include "core/TelnetInterface.h"
#include "kv/kvTask.h"
#include "phal/PHAL.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "setup/SetupCalibrationDevice.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupPageManager.h"

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr uint32_t c_confirmSeconds = 5;
constexpr long c_rebootPauseMs = 500;
constexpr const char* c_confirmPopup = "__confirmationDialog";
constexpr const char* c_calibratePage = "__calibrate";
constexpr const char* c_resolutionPage = "__resolution";

bool isRepeatKey(uint16_t channel)
{
    switch (channel) {
    case 6:
    case 7:
    case 9:
    case 10:
    case 14:
    case 15:
    case 25:
    case 26:
    case 150:
    case 151:
    case 153:
    case 154:
    case 156:
    case 157:
    case 171:
    case 172:
    case 174:
    case 175:
    case 414:
    case 415:
        return true;
    default:
        return channel >= 1117 && channel <= 1126;
    }
}

// 0 becomes 1, anything else 0.
uint16_t flipped(uint16_t value)
{
    return value == 0 ? 1 : 0;
}

bool isFirmwareConfirm(uint32_t channel)
{
    return channel == 1089 || channel == 1137 || channel == 1138;
}

SleepManager* sleepManager(PHAL* phal)
{
    return phal ? phal->getSleepManager() : nullptr;
}

} // namespace

void Setup::toggleSetting(uint16_t LocalRecord::*field, void (LocalInfo::*setter)(uint16_t))
{
    (m_localInfo->*setter)(flipped(m_localInfo->get(field)));
}

void Setup::checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification*)
{
    if (isRepeatKey(channel)) {
        if (state != 0)
            startRepeat(channel);
        else
            stopRepeat();
        m_host.setChannel(channel, state);
        return;
    }
    const bool press = state != 0;
    LocalInfo& s = *m_localInfo;
    PHAL* phal = platform();
    const int device = currentAudioDevice();
    auto* calibration = dynamic_cast<SetupCalibrationDevice*>(getSetupPage(SetupPageId::CalibrationDevice));
    SoundManagerInterface* sound = App::getInstance()->getSoundManager();

    switch (channel) {
    case 8:
        if (press) {
            toggleSetting(&LocalRecord::volumeMute, &LocalInfo::setVolumeMute);
            updateButton(8, true);
            updateScreen();
        }
        return;
    case 19:
        if (press) {
            toggleSetting(&LocalRecord::pageTrack, &LocalInfo::setPageTrack);
            updateScreen();
        }
        return;
    case 20:
        if (press) {
            toggleSetting(&LocalRecord::functionShow, &LocalInfo::setFunctionShow);
            updateScreen();
            m_host.invalidateScreen();
        }
        return;
    case 24:
        if (m_host.currentPageName() == c_calibratePage) {
            m_host.cancelCalibration();
        } else {
            m_host.setChannel(channel, state);
            m_host.resolutionKey(press);
        }
        return;
    case 28:
        if (press) {
            toggleSetting(&LocalRecord::telnetActive, &LocalInfo::setTelnetActive);
            const int profile = s.get(&LocalRecord::securityProfile);
            if (TelnetInterface* telnet = App::getInstance()->getTelnetInterface())
                telnet->enableSshServer(s.get(&LocalRecord::telnetActive) != 0 && profile != 0);
            if (phal)
                phal->setLoginBanner(profile);
            updateScreen();
            m_host.invalidateScreen();
        }
        return;
    case 38:
        if (press) {
            s.setPanelTimeoutDisable(flipped(s.get(&LocalRecord::panelTimeoutDisable)));
            updateScreen();
        }
        return;
    case 68:
    case 69:
        if (press) {
            GfString name = channel == 68 ? "__colorPicker" : "__colorPickerOpacity";
            resolvePopupName(name);
            m_host.attachPopup(name, GfString());
        }
        return;
    case 73:
        if (press)
            toggleSetupPage();
        return;
    case 74:
    case 75:
    case 78:
        if (press) {
            SetupInterface* setup = App::getInstance()->getSetup();
            SetupInterface& names = setup ? *setup : *this;
            GfString name = channel == 74 ? names.getKeyboardPopupName()
                : channel == 75           ? names.getKeypadPopupName()
                                          : names.getVirtualKeyboardPopupName();
            resolvePopupName(name);
            m_host.attachPopup(name, GfString());
        }
        return;
    case 80:
        if (!phal || !phal->isTaveloS())
            return;
        if (press) {
            m_holdCount80 = 1;
            timerStart(c_holdStepMs, 1, c_repeatTimerId);
        } else {
            const uint32_t held = m_holdCount80.exchange(0);
            timerStop(c_repeatTimerId);
            const GfString page = m_host.currentPageName();
            if (page == c_calibratePage)
                m_host.cancelCalibration();
            else if (page == c_resolutionPage)
                m_host.cancelResolution();
            else if (held < c_longPress80Steps)
                m_host.startCalibration();
        }
        return;
    case 83:
    case 84:
    case 85:
    case 86:
    case 920:
    case 921:
        if (press && calibration && !calibration->isTestRunning()) {
            switch (channel) {
            case 83:
                s.incResistance();
                break;
            case 84:
                s.decResistance();
                break;
            case 85:
                s.incPressure();
                break;
            case 86:
                s.decPressure();
                break;
            case 920:
                s.incTolerance();
                break;
            default:
                s.decTolerance();
                break;
            }
            calibration->refresh();
        }
        return;
    case 87:
        if (calibration) {
            timerStop(c_touchTestTimerId);
            calibration->revert();
        }
        return;
    case 88:
        if (press && calibration) {
            if (!calibration->isTestRunning()) {
                calibration->startTest();
                timerStart(c_touchTestMs, 1, c_touchTestTimerId);
            } else {
                calibration->stopTest();
                timerStop(c_touchTestTimerId);
            }
        }
        return;
    case 89:
        if (press && calibration) {
            timerStop(c_touchTestTimerId);
            calibration->keepCurrent();
            saveSettings();
        }
        return;
    case 90:
        if (!m_host.hasTouchAdjustment())
            return;
        if (press) {
            m_holdCount90 = 1;
            timerStart(c_holdStepMs, 1, c_repeatTimerId);
        } else {
            timerStop(c_repeatTimerId);
            if (m_holdCount90.exchange(0) > c_longPress90Steps - 1)
                m_host.showTouchAdjustment();
        }
        return;
    case 148:
        if (press) {
            s.setHeadphones((s.get(&LocalRecord::headphones) ^ 1) != 0);
            updateScreen();
        }
        return;
    case 149:
        if (press) {
            toggleSetting(&LocalRecord::bassBoost, &LocalInfo::setBassBoost);
            updateButton(149, true);
            updateScreen();
        }
        return;
    case 152:
    case 173:
    case 176:
        if (press) {
            if (channel == 152)
                s.setWaveVolumeMute(flipped(static_cast<uint16_t>(s.getWaveVolumeMute(device))), device);
            else if (channel == 173)
                s.setVoipVolumeMute(flipped(static_cast<uint16_t>(s.getVoipVolumeMute(device))), device);
            else
                s.setCodecGainMute(flipped(static_cast<uint16_t>(s.getCodecGainMute(device))), device);
            updateButton(channel, true);
            updateScreen();
        }
        return;
    case 155:
    case 158:
        if (press) {
            if (channel == 155)
                toggleSetting(&LocalRecord::lineVolumeMute, &LocalInfo::setLineVolumeMute);
            else
                toggleSetting(&LocalRecord::micVolumeMute, &LocalInfo::setMicVolumeMute);
            updateButton(channel, true);
            updateScreen();
        }
        return;
    case 159:
        m_host.setChannel(channel, state);
        if (press && sound)
            sound->playSound(m_host.systemSoundPath("audioTest.wav"));
        return;
    case 297:
        if (press) {
            if (s.get(&LocalRecord::deviceNameSync) == 0) {
                openConfirmation(297, 4, GfString());
            } else {
                s.setDeviceNameSync(0);
                updateScreen();
            }
        }
        return;
    case 410:
        if (press)
            openConfirmation(410, 0,
                "Are you sure you want to reset all system settings to manufacturing defaults? (Device will reboot)");
        return;
    case 411:
        if (press)
            openConfirmation(411, 1, "Are you sure you want to remove all user pages? (Device will reboot)");
        return;
    case 412:
        if (!press)
            confirmPending();
        return;
    case 413:
        if (!press)
            cancelPending();
        return;
    case 441:
        if (press) {
            s.setVolumeMute(s.get(&LocalRecord::volumeMute));
            updateButton(441, true);
            updateScreen();
        }
        return;
    case 442:
        if (press) {
            s.setWaveVolumeMute(static_cast<uint16_t>(s.getWaveVolumeMute(device)), device);
            updateButton(442, true);
            updateScreen();
        }
        return;
    case 765:
        if (press)
            openConfirmation(765, 2, GfString());
        return;
    case 769:
        if (press)
            openConfirmation(769, 3, GfString());
        return;
    case 800:
        if (press) {
            updateScreen();
            m_host.invalidateScreen();
        }
        return;
    case 1089:
    case 1137:
    case 1138:
        if (press)
            openConfirmation(channel, 11, GfString());
        return;
    case 1110:
        if (press) {
            m_securityChoice = s.get(&LocalRecord::securityProfile);
            updateScreen();
        }
        return;
    case 1111:
        if (press && App::getInstance()->getZeroConf() != nullptr) {
            toggleSetting(&LocalRecord::zeroConfEnable, &LocalInfo::setZeroConfEnable);
            updateScreen();
            m_host.invalidateScreen();
        }
        return;
    case 1112:
        if (press) {
            toggleSetting(&LocalRecord::flyoutEnable, &LocalInfo::setFlyoutEnable);
            updateScreen();
        }
        return;
    case 1113:
    case 1114:
    case 1115:
    case 1116:
        for (uint16_t other = 1113; other <= 1116; ++other)
            m_host.setChannel(other, other == channel ? 1 : 0);
        m_timeoutPage = channel - 1113u;
        return;
    case 1133:
    case 1134:
    case 1135:
        if (press) {
            m_securityChoice = channel - 1133u;
            updateScreen();
        }
        return;
    case 1136:
        if (press)
            applySecurityProfile();
        return;
    case 1140:
    case 1141:
    case 1142:
    case 1143:
        if (press)
            selectAudioDevice(channel);
        return;
    case 1213:
        if (press) {
            m_longPress1213 = false;
            timerStart(c_longPressMs, 1, c_longPressTimerId);
        } else if (m_longPress1213.load()) {
            m_host.setChannel(1213, 1);
            command("PROFILE-ACTIVE __mfg-test");
        } else {
            timerStop(c_longPressTimerId);
            m_host.setChannel(1213, 0);
        }
        return;
    case 1214:
        if (press) {
            toggleSetting(&LocalRecord::picViewPreviewEnable, &LocalInfo::setPicViewPreviewEnable);
            updateScreen();
        }
        return;
    case 1215:
        if (press) {
            toggleSetting(&LocalRecord::fileSharingEnable, &LocalInfo::setFileSharingEnable);
            updateScreen();
        }
        return;
    default:
        log()->Log(LogCat::Setup, LogLevel::Diag, "Setup::checkChannelInput port[%d] channel[%d] state[%d] not handled",
            port, channel, state);
        return;
    }
}

void Setup::openConfirmation(uint32_t channel, uint8_t kind, const GfString& question)
{
    PHAL* phal = platform();
    if (isFirmwareConfirm(channel)) {
        if (SleepManager* sleep = sleepManager(phal))
            sleep->suspendSleep(static_cast<SleepManager::suspendPriority>(0));
    }
    m_pendingConfirm = channel;
    m_host.sendLevel(c_confirmKindLevel, kind);
    m_confirmCountdown = c_confirmSeconds;
    timerStart(c_confirmPeriodMs, 0, c_confirmTimerId);
    if (isFirmwareConfirm(channel)) {
        command(makeEnableCommand(411, false));
        command(makeShowCommand(413, true));
    } else if (channel == 410 || channel == 411) {
        command(makeShowCommand(413, true));
        updateConfirmCountdown();
        setButtonText(441, question);
        setButtonText(440, GfString());
    } else {
        updateConfirmCountdown();
        if (channel == 765 || channel == 769)
            setButtonText(440, GfString());
    }
    m_host.attachPopup(c_confirmPopup, GfString());
}

void Setup::confirmPending()
{
    PHAL* phal = platform();
    App* app = App::getInstance();
    SetupPageManager* network = getSetupPage(SetupPageId::Network);
    SetupPageManager* diagnostics = getSetupPage(SetupPageId::Diagnostics);
    const uint32_t pending = m_pendingConfirm;
    // The action may reboot: the confirmation is closed first in the record
    // of the pages, as an action that fails leaves it closed too.
    switch (pending) {
    case 410:
        if (phal)
            phal->restoreDefaultSettings();
        kvTaskDelay(c_rebootPauseMs);
        app->rebootSystem(0);
        break;
    case 411:
        if (phal)
            phal->deleteUserPages();
        kvTaskDelay(c_rebootPauseMs);
        if (network) {
            network->loadNetworkSettings();
            kvTaskDelay(c_rebootPauseMs);
        }
        app->rebootSystem(1);
        break;
    case 297:
        if (network) {
            m_localInfo->setDeviceNameSync(flipped(m_localInfo->get(&LocalRecord::deviceNameSync)));
            updateScreen();
            if (m_localInfo->get(&LocalRecord::deviceNameSync) != 0) {
                network->applyDefaultDeviceName();
                network->loadNetworkSettings();
                network->updateConnections(0);
            }
        }
        break;
    case 765:
        if (diagnostics)
            diagnostics->clearConnectionLogs();
        break;
    case 769:
        if (diagnostics)
            diagnostics->resetStatistics();
        break;
    case 1089:
    case 1137:
    case 1138:
        runFirmwareAction(pending);
        break;
    default:
        break;
    }
    m_confirmCountdown = 0;
    m_pendingConfirm = 0;
    m_host.detachPopup(c_confirmPopup);
    updateConfirmCountdown();
    setButtonText(1100, GfString());
}

void Setup::runFirmwareAction(uint32_t channel)
{
    PHAL* phal = platform();
    showWarningMessage(channel == 1089 ? 12 : 17, 0, false, GfString());
    bool done = false;
    if (phal) {
        if (channel == 1089)
            done = phal->prepareFirmware();
        else if (channel == 1137)
            done = phal->factoryFirmware();
        else
            done = phal->previousFirmware();
    }
    if (!done) {
        showWarningMessage(16, 0, true, GfString());
    } else if (channel == 1089) {
        m_host.sendLevel(70, 13);
        phal->finishFirmware();
    } else {
        App::getInstance()->rebootSystem(1);
    }
    if (SleepManager* sleep = sleepManager(phal))
        sleep->resumeSleep(static_cast<SleepManager::suspendPriority>(0));
}

void Setup::cancelPending()
{
    m_confirmCountdown = 0;
    m_host.detachPopup(c_confirmPopup);
    setButtonText(1100, GfString());
    if (isFirmwareConfirm(m_pendingConfirm)) {
        if (SleepManager* sleep = sleepManager(platform()))
            sleep->resumeSleep(static_cast<SleepManager::suspendPriority>(0));
    }
    m_pendingConfirm = 0;
}

void Setup::applySecurityProfile()
{
    LocalInfo& s = *m_localInfo;
    if (SetupPageManager* passcode = getSetupPage(SetupPageId::Passcode))
        passcode->clearUserCodes();
    s.setSecurityProfile(static_cast<uint16_t>(m_securityChoice));
    TelnetInterface* telnet = App::getInstance()->getTelnetInterface();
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
        s.setWebEnable(0);
        if (SetupPageManager* web = getSetupPage(SetupPageId::Web))
            web->updateButtons();
        if (telnet)
            telnet->enableSshServer(s.get(&LocalRecord::telnetActive) != 0);
    }
    if (PHAL* phal = platform())
        phal->setLoginBanner(s.get(&LocalRecord::securityProfile));
    if (SetupPageManager* password = getSetupPage(SetupPageId::Password))
        password->applySecurityProfile();
    updateScreen();
    m_host.invalidateScreen();
}

void Setup::selectAudioDevice(uint16_t channel)
{
    LocalInfo& s = *m_localInfo;
    if (channel != 1143)
        s.setAudioSelect(static_cast<uint16_t>(channel - 1139));
    if (SoundManagerInterface* sound = App::getInstance()->getSoundManager()) {
        const auto wanted = static_cast<SoundManagerDeviceType>(s.get(&LocalRecord::audioSelect));
        if (sound->setAudio(wanted))
            s.setAudioSelect(static_cast<uint16_t>(sound->getAudio()));
    }
    updateButton(442, true);
    updateButton(152, true);
    updateButton(174, true);
    updateScreen();
}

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
    if (m_host.hasPopup(c_warningPopup))
        return;
    m_host.attachPopup(c_connectionPopup, GfString());
    timerStart(c_connectionPeriodMs, 0, c_connectionTimerId);
}
