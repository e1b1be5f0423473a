#include "setup/Setup.h"

#include "base/Logger.h"
#include "core/App.h"
#include "core/MatrixInterface.h"
#include "core/SoundManagerInterface.h"
#include "phal/PHAL.h"
#include "phal/PHALInfo.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/PeriodicSystemCheck.h"
#include "setup/SetupCalibrationDevice.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupInfo.h"
#include "setup/SetupPageManager.h"
#include "setup/periodicCheckMsg.h"

#include <cstring>
#include <string>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// Buttons of the setup pages that a platform or model may lack.
constexpr uint32_t c_flashCacheButtons[] = { 901, 902, 903, 1042 };
constexpr uint32_t c_sipButtons[]
    = { 40, 320, 321, 47, 322, 323, 324, 325, 326, 327, 46, 328, 329, 330, 331, 332, 333 };

bool startsWith(const char* text, const char* prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

SetupServices SetupServices::of(const App& app)
{
    return SetupServices { app.soundManagerRef(), app.matrixRef(), app.telnetRef(), app.zeroConfRef(), app.setupRef() };
}

Setup::Setup(SetupHost& host, LocalInfo& settings, TimerManager& timers, const SetupServices& services)
    : TimerInterface(timers)
    , m_host(host)
    , m_localInfo(&settings)
    , m_services(services)
{
}

Setup::~Setup()
{
    timerStopAll();
    m_periodic.reset();
}

void Setup::logNotImplemented(const char* name)
{
    log()->Log(LogCat::Phal, LogLevel::Diag, "Method [Setup::%s] invoked but not implemented in child class", name);
}

PHAL* Setup::platform() const
{
    return PHALKeeper::getInstance()->phal();
}

void Setup::command(const GfString& text)
{
    m_host.command(text);
}

void Setup::setButtonText(uint32_t address, const GfString& text)
{
    command(makeTextCommand(address, 0) + text);
}

SetupPageManager* Setup::getSetupPage(SetupPageId id)
{
    logNotImplemented(setupPageName(id));
    return nullptr;
}

void Setup::realize()
{
    // Realised once: they register for the link's events.
    if (!m_periodic) {
        if (SetupPageManager* notify = getSetupPage(SetupPageId::Notify))
            notify->realize();
        if (SetupPageManager* handler = getSetupPage(SetupPageId::EventHandler))
            handler->realize();
    }
    if (!m_periodic) {
        m_periodic = std::make_unique<PeriodicSystemCheck>([this](periodicCheckMsg& msg) { runPeriodicCheck(msg); });
        m_periodic->startThread();
    }
    timerStart(c_periodicMs, 0, c_periodicTimerId);

    PHAL* phal = platform();
    const char* model = phal ? phal->getModelName() : nullptr;
    if (phal && !phal->imageCacheCapability()) {
        for (uint32_t address : c_flashCacheButtons)
            command(makeShowCommand(address, false));
    }
    if ((!phal || !phal->supportsSip()) && !startsWith(model, "legacy-JH7") && !startsWith(model, "legacy-8400")) {
        for (uint32_t address : c_sipButtons)
            command(makeShowCommand(address, false));
    }
    if (startsWith(model, "QNA-500i")) {
        static constexpr const char* c_commands[] = { "^SHO-148,0", "^SHO-923,0", "^SHO-178,0", "^ENA-177,0",
            "^SHO-180,1", "^ENA-180,1", "^SHO-269,1", "^ENA-269,1", "^ENA-1125,0", "^SHO-924,0", "^SHO-296,0",
            "^SHO-72,0", "^SHO-295,0", "^SHO-249,0", "^SHO-250,0" };
        for (const char* text : c_commands)
            command(text);
    }

    m_timeoutPage = 0;
    m_host.setChannel(1113, 1);
    m_host.setChannel(1114, 0);
    m_host.setChannel(1115, 0);
    m_host.setChannel(1116, 0);

    PHALInfo* info = phal ? phal->getPhalInfo() : nullptr;
    const char* component = info ? info->getVersion(7, 0) : nullptr;
    if (component != nullptr && *component != '\0')
        setButtonText(1274, setupCommandText(component));
}

void Setup::channelInput(uint16_t, uint16_t, int, VORPNotification*)
{
    logNotImplemented("channelInput");
}

void Setup::levelInput(uint16_t, uint16_t, const nVariant*, VORPNotification*)
{
    logNotImplemented("levelInput");
}

void Setup::saveSettings()
{
    m_localInfo->updateLocalFile();
}

void Setup::setupApiRefresh()
{
    updateScreen();
    updateButton(0, true);
}

void Setup::setupApiUpdateScreen()
{
    updateScreen();
}

void Setup::setSetupButtonHidden(bool hidden)
{
    command(makeShowCommand(8, !hidden));
}

void Setup::setupApiSetTouchCalibration(int pressure, int resistance, int tolerance)
{
    if (auto* device = dynamic_cast<SetupCalibrationDevice*>(getSetupPage(SetupPageId::CalibrationDevice)))
        device->writeSensitivity(pressure, resistance, tolerance);
}

SetupInfo* Setup::infoPage()
{
    return dynamic_cast<SetupInfo*>(getSetupPage(SetupPageId::Info));
}

void Setup::updateFileRam()
{
    if (SetupInfo* info = infoPage())
        info->updateFileRam();
}

void Setup::setupApiUpdatePanelInfo()
{
    if (SetupInfo* info = infoPage())
        info->updatePanelInfo();
}

void Setup::setupApiUpdateProjectInfo()
{
    if (SetupInfo* info = infoPage())
        info->updateProject();
}

void Setup::updateSerialNumber()
{
    if (SetupInfo* info = infoPage())
        info->updateSerialNumber();
}

void Setup::showSetupPage()
{
    m_host.flipToPage(c_setupPage);
    showWarningMessage(c_setupEnteredMessage, 0, true, c_setupPage);
}

void Setup::showWarningMessage(int message, int timeoutMs, bool closeHides, const GfString& page)
{
    command(closeHides ? "^APF-1102,Hide,__warningMessage" : "^CPF-1102");
    m_host.sendLevel(70, static_cast<uint8_t>(message));
    m_host.attachPopup(c_warningPopup, page);
    if (timeoutMs > 0)
        timerStart(static_cast<uint32_t>(timeoutMs), 1, c_warningTimerId);
}

void Setup::hideConnectionStatus()
{
    m_host.detachPopupAnywhere(c_connectionPopup);
}

void Setup::updateConfirmCountdown()
{
    const uint32_t left = m_confirmCountdown.load();
    m_host.sendLevel(111, static_cast<uint8_t>(left));
    if (left != 0) {
        command(makeEnableCommand(411, false));
    } else {
        command(makeEnableCommand(411, true));
        timerStop(c_confirmTimerId);
    }
}

void Setup::resolvePopupName(GfString& name)
{
    if (name.empty())
        return;
    const GfString shorter = name.substr(1);
    if (m_host.isPopup(shorter))
        name = shorter;
}

int Setup::currentAudioDevice() const
{
    int device = m_localInfo->get(&LocalRecord::audioSelect);
    SoundManagerInterface* sound = m_services.sound.get();
    if (sound && !sound->checkAudioDevExists(static_cast<SoundManagerDeviceType>(device)))
        device = sound->getAudio();
    return device;
}

void Setup::updateScreen()
{
    LocalInfo& settings = *m_localInfo;
    const int profile = settings.get(&LocalRecord::securityProfile);
    m_host.sendLevel(359, static_cast<uint8_t>(profile));
    setButtonText(268, profile == 0 ? getTelnetLabel() : getSshLabel());

    m_host.setChannel(1133, m_securityChoice == 0);
    m_host.setChannel(1134, m_securityChoice == 1);
    m_host.setChannel(1135, m_securityChoice == 2);

    const int device = currentAudioDevice();
    const struct {
        uint16_t channel;
        int value;
    } feedback[] = {
        { 19, settings.get(&LocalRecord::pageTrack) },
        { 20, settings.get(&LocalRecord::functionShow) },
        { 28, settings.get(&LocalRecord::telnetActive) },
        { 17, settings.get(&LocalRecord::singleBeep) },
        { 18, settings.get(&LocalRecord::doubleBeep) },
        { 1147, settings.get(&LocalRecord::nfcTagReadBeep) },
        { 1278, settings.get(&LocalRecord::smartCardReadBeep) },
        { 8, settings.get(&LocalRecord::volumeMute) },
        { 149, settings.get(&LocalRecord::bassBoost) },
        { 152, settings.getWaveVolumeMute(device) },
        { 155, settings.get(&LocalRecord::lineVolumeMute) },
        { 158, settings.get(&LocalRecord::micVolumeMute) },
        { 173, settings.getVoipVolumeMute(device) },
        { 176, settings.getCodecGainMute(device) },
        { 922, settings.get(&LocalRecord::displaySleepOvr) },
        { 148, settings.get(&LocalRecord::headphones) },
        { 38, settings.get(&LocalRecord::panelTimeoutDisable) },
        { 1111, settings.get(&LocalRecord::zeroConfEnable) },
        { 1215, settings.get(&LocalRecord::fileSharingEnable) },
        { 1214, settings.get(&LocalRecord::picViewPreviewEnable) },
        { 1112, settings.get(&LocalRecord::flyoutEnable) },
        { 297, settings.get(&LocalRecord::deviceNameSync) },
    };
    for (const auto& row : feedback)
        m_host.setChannel(row.channel, row.value & 0xFF);

    const bool sleepAllowed = settings.get(&LocalRecord::displaySleepOvr) == 0;
    for (uint32_t address : { 850u, 851u, 852u, 231u })
        command(makeEnableCommand(address, sleepAllowed));

    SoundManagerInterface* sound = m_services.sound.get();
    for (int candidate = 1; candidate <= 3; ++candidate)
        m_host.setChannel(static_cast<uint16_t>(1139 + candidate), device == candidate);
    for (int candidate = 1; candidate <= 3; ++candidate) {
        const bool present = sound ? sound->checkAudioDevExists(static_cast<SoundManagerDeviceType>(candidate))
                                   : candidate == SoundDeviceInternal;
        command(makeEnableCommand(static_cast<uint32_t>(1139 + candidate), present));
    }
    m_host.sendLevel(140, static_cast<uint8_t>(device));
    static constexpr const char* c_deviceNames[] = { "", "Internal Audio", "USB Audio", "Bluetooth Audio" };
    setButtonText(1143, device >= 1 && device <= 3 ? c_deviceNames[device] : "");

    for (SetupPageId id : { SetupPageId::Nfc, SetupPageId::SmartCard, SetupPageId::Password }) {
        if (getSetupPage(id) != nullptr)
            getSetupPage(id)->updateButtons();
    }
}

void Setup::updateVolumeTexts()
{
    const int device = currentAudioDevice();
    const int wave = m_localInfo->getWaveVolume(device);
    const int voip = m_localInfo->getVoipVolume(device);
    setButtonText(43, GfString(std::to_string(wave).c_str()));
    m_host.sendLevel(4, static_cast<uint8_t>((wave * 25 * 4 + 50) / 100));
    setButtonText(46, GfString(std::to_string(voip).c_str()));
    m_host.sendLevel(9, static_cast<uint8_t>((voip * 25 * 4 + 50) / 100));
}

void Setup::setCallBacklight(int value)
{
    PHAL* phal = platform();
    if (!phal || !startsWith(phal->getModelName(), "QRB-8400i"))
        return;
    if (MatrixInterface* matrix = m_services.matrix.get())
        matrix->setBackLightIntensity(value);
}

void Setup::voipStart()
{
    m_voipActive = true;
    updateButton(171, true);
    updateButton(174, true);
    setCallBacklight(128);
}

void Setup::voipEnd()
{
    if (!m_voipActive.exchange(false))
        return;
    updateButton(150, true);
    updateButton(6, true);
    updateButton(156, true);
    setCallBacklight(129);
}

bool Setup::postPeriodicCheck(periodicCheckMsg* msg)
{
    return m_periodic && m_periodic->post(msg);
}

void Setup::runPeriodicCheck(periodicCheckMsg& msg)
{
    PHAL* phal = platform();
    SetupPageManager* page = nullptr;
    switch (msg.type) {
    case periodicCheckMsg::SensorCheck:
        if ((page = getSetupPage(SetupPageId::Sensor)) != nullptr)
            page->periodicCheckSensor();
        break;
    case periodicCheckMsg::NetworkCheck:
        if ((page = getSetupPage(SetupPageId::Network)) != nullptr)
            page->periodicCheckNetwork();
        break;
    case periodicCheckMsg::WiFiLinkStatus:
        if (phal && phal->supportsWireless() && (page = getSetupPage(SetupPageId::Network)) != nullptr)
            page->updateWiFiLinkStatus();
        break;
    case periodicCheckMsg::WiFiRestart:
        if (phal && phal->supportsWireless() && (page = getSetupPage(SetupPageId::Network)) != nullptr)
            page->restartWiFi();
        break;
    default:
        log()->Log(LogCat::Debug, LogLevel::Diag, "Setup::runPeriodicSystemCheck undefined message");
        break;
    }
}

void Setup::stopPeriodicSystemCheck()
{
    m_periodic.reset();
}

GfString Setup::formatMinutes(int minutes)
{
    if (minutes == 0)
        return "Off";
    const std::string text = minutes < 60 ? std::to_string(minutes) + " m" : std::to_string(minutes / 60) + " h";
    return GfString(text.c_str());
}
