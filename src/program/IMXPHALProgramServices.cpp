#include "program/IMXPHALProgramServices.h"

#include "audio/AudioMixer.h"
#include "audio/IMXSipUserAgent.h"
#include "audio/SoundManager.h"
#include "base/Logger.h"
#include "base/TimerInterface.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "core/IRtpStreamManager.h"
#include "core/ISipUserAgent.h"
#include "core/IntercomInterface.h"
#include "core/MatrixInterface.h"
#include "core/SoundManagerInterface.h"
#include "event/AddressDispatcher.h"
#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "imx/IMXInputManagerBoard.h"
#include "imx/IMXPHAL.h"
#include "input/IMXInputManager.h"
#include "matrix/MatrixInputManager.h"
#include "media/CardExpansionBox.h"
#include "media/CardManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "program/IMXPHALVorpLink.h"
#include "program/ProgramHotPlugActions.h"
#include "program/ProgramLibraryCaches.h"
#include "program/ProgramLinkServices.h"
#include "program/ProgramSensorLink.h"
#include "program/ProgramSetupPages.h"
#include "program/ProgramVideoBox.h"
#include "program/ProgramVirtualPcAnnotate.h"
#include "rfbclient/VpcManager.h"
#include "rfbserver/startRfbServer.h"
#include "settings/LocalInfo.h"
#include "settings/ProfileManager.h"
#include "settings/StatManager.h"
#include "setup/IMXSetup.h"
#include "setup/SetupPageFactory.h"
#include "setup/SetupPageManager.h"
#include "setup/SetupPanelHost.h"
#include "setup/SetupPower.h"
#include "setup/SetupSensor.h"
#include "setup/color/ColorPicker.h"
#include "sip/SipCallHooks.h"
#include "sip/SipPanelHost.h"
#include "sip/SipServices.h"
#include "sip/SipUserAgent.h"
#include "sip/ZtSipUserAgent.h"
#include "telnet/IMXTelnetKeeper.h"
#include "telnet/TelnetPanelHost.h"
#include "ui/widgets/AnnotationLayer.h"
#include "vorp/IMXFirmwareTransfer.h"
#include "vorp/VORPManager.h"
#include "vorp/VorpDevice.h"

#include <cstdlib>

IMXPHALProgramServices::IMXPHALProgramServices(LocalInfo& settings, AppMaker makeApp)
    : m_settings(settings)
    , m_makeApp(std::move(makeApp))
{
}

void IMXPHALProgramServices::attach(Panel& panel, CommandParser& parser)
{
    m_panel = &panel;
    m_parser = &parser;
}

IMXPHALProgramServices::~IMXPHALProgramServices()
{
    releaseVideoBox();
    deleteSetup();
    // The link refers to the manager: it goes first.
    m_link.reset();
    m_vorpManager.reset();
    deleteTelnetKeeper();
    m_inputManager.reset();
    m_hotPlug.reset();
    // The device goes before its mixer.
    if (m_internalMixer)
        if (SoundManagerInterface* sound = app().getSoundManager())
            sound->removeAudioDev(SoundDeviceInternal);
    m_internalMixer.reset();
}

void IMXPHALProgramServices::createSound()
{
    if (m_internalMixer)
        return;
    // Under a system root ALSA reads its configuration from there too, so a
    // test or demo never plays on (or changes the mixer of) the host's card.
    ProgramLibraryCaches::pointIntoSysRoot();
    PHAL* platform = PHALKeeper::getInstance()->phal();
    App& app = this->app();
    auto* manager = new SoundManager(app.intercomRef(), platform == nullptr || platform->supportsSound());
    m_internalMixer = std::make_unique<AudioMixer>("default", SoundDeviceInternal);
    m_internalMixer->addMixerControl(AudioMixer::cMic, "Capture", 0, true);
    m_internalMixer->addMixerControl(AudioMixer::cWave, "Playback", 0, false);
    m_internalMixer->restoreLevels();
    // Calls use the default PCM both ways, as the sound files do.
    manager->addAudioDev(
        SoundDeviceInternal, "Internal", "default", "hw:0,0", m_internalMixer.get(), "default", "default");
    manager->setAudio(SoundDeviceInternal);
    app.setSoundManager(manager);
    // The call audio of a panel with SIP: the SIP telephony's media path and
    // the intercom that "^ICS" and its family reach. The application owns it.
    if (platform != nullptr && platform->supportsSip() && app.getIntercom() == nullptr) {
        IMXSipUserAgent* calls = IMXSipUserAgent::getInstance(
            CallAudioServices { app.setupRef(), app.sipUserAgentRef(), app.soundManagerRef() });
        calls->setVoipCommandPort([] { return SipPanelHost::get()->voipCommandPort(); });
        app.setDspSound(calls);
        app.setIntercom(calls);
    }
}

void IMXPHALProgramServices::createInputManager()
{
    if (m_inputManager)
        return;
    PHAL* platform = PHALKeeper::getInstance()->phal();
    // The board's input manager serves the on-screen keyboard's channels and
    // finds USB keyboards and mice.
    m_hotPlug = std::make_unique<ProgramHotPlugActions>(app(), m_settings);
    auto input = std::make_unique<IMXInputManager>(ChannelDispatcher::getInstance());
    input->setHotPlugActions(m_hotPlug.get());
    const bool calibrated = !platform || platform->isTaveloS();
    input->setTouchHandler(InputManager::createTouchHandler(calibrated));
    if (auto* imx = dynamic_cast<IMXPHAL*>(platform); imx != nullptr && calibrated)
        input->setCalibrationPlacer([imx] { imx->setCalibrationPoints(); });
    m_inputManager = std::move(input);
    // Until the platform finds the microcontroller's line (createSensorLink),
    // the board answers the backlight, contrast and touch-tuning calls.
    App& app = this->app();
    if (app.getMatrixInterface() == nullptr)
        app.setMatrixInterface(new IMXInputManagerBoard(*PHALKeeper::getInstance(), m_settings));
}

InputManagerHandle* IMXPHALProgramServices::getInputManager()
{
    return m_inputManager.get();
}

void IMXPHALProgramServices::startTouch()
{
    if (m_inputManager)
        m_inputManager->startTouch();
}

std::unique_ptr<IMXSensorLink> IMXPHALProgramServices::createSensorLink(const char* device)
{
    std::unique_ptr<ProgramSensorLink> link = ProgramSensorLink::open(device, m_settings);
    if (!link) {
        Logger::Instance()->Print("IMXPHALProgramServices: sensor microcontroller absent (no line on %s)", device);
        return nullptr;
    }
    Logger::Instance()->Print("IMXPHALProgramServices: sensor microcontroller on %s", device);
    App& app = this->app();
    app.setMatrixInterface(new MatrixInputManager(link->handler(), m_settings, app.setupRef(), true, programTimers()));
    return link;
}

MatrixInputManager* IMXPHALProgramServices::sensor() const
{
    return dynamic_cast<MatrixInputManager*>(app().getMatrixInterface());
}

void IMXPHALProgramServices::setSensorLowPower(bool low)
{
    if (MatrixInputManager* matrix = sensor()) {
        if (low)
            matrix->enableLowPowerMode();
        else
            matrix->disableLowPowerMode();
    }
}

int IMXPHALProgramServices::getScreenSizeCode()
{
    MatrixInputManager* matrix = sensor();
    return matrix ? matrix->getScreenSize() : 0;
}

void IMXPHALProgramServices::startRfbServer()
{
    ::startRfbServer(app(), programTimers());
}

void IMXPHALProgramServices::createRemoteDesktop()
{
    App& app = this->app();
    if (app.getVirtualPcAnnotate() == nullptr)
        app.setVirtualPcAnnotate(new ProgramVirtualPcAnnotate(ChannelDispatcher::getInstance()));
    // Before the project loads: each virtual-PC button makes its layer then.
    AnnotationLayer::setMaker(&ProgramVirtualPcAnnotate::makeAnnotationLayer);
}

void IMXPHALProgramServices::createTelnetKeeper()
{
    if (m_telnet)
        return;
    // The keeper's own host reads the program's settings record.
    const TelnetServices services = TelnetServices::of(app());
    m_telnet = new IMXTelnetKeeper(std::make_unique<TelnetPanelHost>(m_settings, services), services);
    // Tests and the demo move the console off port 23 (P7_TELNET_PORT).
    if (const char* port = std::getenv("P7_TELNET_PORT"); port && std::atoi(port) > 0)
        m_telnet->setPort(std::atoi(port));
    app().setTelnetInterface(m_telnet);
}

void IMXPHALProgramServices::initTelnetKeeper()
{
    App& app = this->app();
    if (m_telnet && app.getTelnetInterface() == m_telnet)
        m_telnet->init();
}

void IMXPHALProgramServices::deleteTelnetKeeper()
{
    if (!m_telnet)
        return;
    App& app = this->app();
    // App deletes the service it is handed when it is replaced.
    if (app.getTelnetInterface() == m_telnet)
        app.setTelnetInterface(nullptr);
    m_telnet = nullptr;
}

void IMXPHALProgramServices::createSetup()
{
    if (m_setup)
        return;
    m_setupHost = std::make_unique<SetupPanelHost>(panel());
    m_setup = new IMXSetup(
        *m_setupHost,
        [&app = app(), &panel = panel(), &stats = *StatManager::getInstance()](
            SetupPageId id, Setup& owner) { return makeProgramSetupPage(id, owner, app, panel, stats); },
        m_settings, programTimers(), SetupServices::of(app()));
    app().setSetup(m_setup);
    m_colorPicker = std::make_unique<ColorPicker>(*m_setupHost);
}

void IMXPHALProgramServices::realizeSetup()
{
    if (m_setup)
        m_setup->realize();
    // Once the pages are loaded, so that the bargraphs take the levels.
    if (m_colorPicker)
        m_colorPicker->setDefaultColor();
}

void IMXPHALProgramServices::deleteSetup()
{
    m_colorPicker.reset();
    if (!m_setup)
        return;
    App& app = this->app();
    if (app.getSetup() == m_setup)
        app.setSetup(nullptr);
    else
        delete m_setup;
    m_setup = nullptr;
    m_setupHost.reset();
}

void IMXPHALProgramServices::deleteServices()
{
    deleteSetup();
    // The poll thread stops before the sound manager it rings through goes.
    if (m_sipStarted)
        ZtSipUserAgent::Instance()->shutdown();
}

void IMXPHALProgramServices::registerSip()
{
    App& app = this->app();
    if (app.getSipUserAgent())
        return;
    const SipServices services { app.soundManagerRef(), app.dspSoundRef(), app.intercomRef() };
    SipCallHooks::install(services);
    SipUserAgent* agent = SipUserAgent::Instance(services);
    app.setSipUserAgent(agent);
    m_sipStarted = true;
    // The service starts from the settings now; the master's connection
    // restarts it when it is not registered by then.
    agent->ConfigUpdate();
}

bool IMXPHALProgramServices::hasSipUserAgent()
{
    return app().getSipUserAgent() != nullptr;
}

int IMXPHALProgramServices::getSipState()
{
    ISipUserAgent* agent = app().getSipUserAgent();
    return agent ? agent->GetRegistrationState() : 0;
}

void IMXPHALProgramServices::sipConfigUpdate()
{
    if (ISipUserAgent* agent = app().getSipUserAgent())
        agent->ConfigUpdate();
}

bool IMXPHALProgramServices::hasIntercom()
{
    return app().getIntercom() != nullptr;
}

void IMXPHALProgramServices::endAllCalls()
{
    if (IntercomInterface* intercom = app().getIntercom())
        intercom->endCallNotify();
    if (ISipUserAgent* agent = app().getSipUserAgent())
        agent->EndAllCallsNotify();
}

bool IMXPHALProgramServices::isCallAudioActive()
{
    IRtpStreamManager* calls = app().getDspSound();
    return calls && calls->isCallActive();
}

void IMXPHALProgramServices::dumpAllStats()
{
    StatManager::getInstance()->dumpAllStats();
}

void IMXPHALProgramServices::sipDisconnect()
{
    if (ISipUserAgent* agent = app().getSipUserAgent())
        agent->Disconnect();
}

void IMXPHALProgramServices::suspendPeriodicChecks(bool suspend)
{
    if (m_setup)
        m_setup->suspendPeriodicChecks(suspend);
}

void IMXPHALProgramServices::updateInfoSetup()
{
    if (m_setup)
        m_setup->updateSerialNumber();
}

GfString IMXPHALProgramServices::getSelectedFirmwarePath()
{
    return m_setup ? m_setup->userKitPath() : GfString();
}

bool IMXPHALProgramServices::hasPowerPage()
{
    return m_setup && m_setup->getSetupPage(SetupPageId::Power) != nullptr;
}

void IMXPHALProgramServices::hideConnectionPopups()
{
    if (m_setup)
        m_setup->hideConnectionStatus();
}

bool IMXPHALProgramServices::isMfgTestProfileActive()
{
    auto* profiles = dynamic_cast<ProfileManager*>(app().getProfileManager());
    return profiles && profiles->getActiveProfileName() == ProfileManager::c_MfgTestProfileName;
}

void IMXPHALProgramServices::activateDefaultProfile()
{
    if (auto* profiles = dynamic_cast<ProfileManager*>(app().getProfileManager()))
        profiles->setActiveProfile(ProfileManager::c_DefaultProfileName, false, true);
}

void IMXPHALProgramServices::setFirmwareStaged()
{
    if (m_setup)
        m_setup->setRebootOnMediaRemoval(true);
}

void IMXPHALProgramServices::updateSetupButton(int channel, int sendLevels)
{
    if (m_setup)
        m_setup->updateButton(static_cast<uint16_t>(channel), sendLevels != 0);
}

void IMXPHALProgramServices::updateSensorSetup(int channel, int sendLevels)
{
    if (auto* sensor = m_setup ? dynamic_cast<SetupSensor*>(m_setup->getSetupPage(SetupPageId::Sensor)) : nullptr)
        sensor->updateScreen(static_cast<uint16_t>(channel), sendLevels != 0);
}

void IMXPHALProgramServices::updatePowerSetup(int channel)
{
    if (auto* power = m_setup ? dynamic_cast<SetupPower*>(m_setup->getSetupPage(SetupPageId::Power)) : nullptr)
        power->updateScreen(static_cast<uint16_t>(channel));
}

void IMXPHALProgramServices::updateSetupScreen()
{
    if (m_setup)
        m_setup->setupApiUpdateScreen();
}

IMXControlLink* IMXPHALProgramServices::startControlLink(int startMode, PHALInfo* info)
{
    if (m_link)
        return m_link.get();
    m_vorpManager = std::make_unique<VORPManager>(programLinkServices());
    m_expansionBox = std::make_unique<CardExpansionBox>(CardManager::getInstance());
    auto* transfer
        = new IMXFirmwareTransfer(m_vorpManager->getDevice(), info, app().setupRef(), true, m_expansionBox.get());
    // The sensor board's firmware goes on to the microcontroller of a board
    // with the serial sensor link; another board has nothing to take it.
    transfer->setSensorLoader([&app = app()](const std::string& path) {
        using Load = IMXFirmwareTransfer::SensorLoad;
        auto* sensor = dynamic_cast<MatrixInputManager*>(app.getMatrixInterface());
        if (sensor == nullptr)
            return Load::NoMicrocontroller;
        return sensor->upgradeMicrocontroller(path.c_str(), 0) ? Load::Taken : Load::Refused;
    });
    m_vorpManager->setFileTransfer(transfer);
    m_vorpManager->startCommunication(static_cast<uint32_t>(startMode));
    m_link = std::make_unique<IMXPHALVorpLink>(*m_vorpManager);
    return m_link.get();
}

App& IMXPHALProgramServices::app() const
{
    if (m_app == nullptr)
        m_app = &m_makeApp();
    return *m_app;
}

bool IMXPHALProgramServices::isCameraEnabled()
{
    return m_settings.get(&LocalRecord::cameraEnable) != 0;
}

int IMXPHALProgramServices::getBrightnessSetting()
{
    return m_settings.get(&LocalRecord::brightness);
}

void IMXPHALProgramServices::getStoredScreen(int* width, int* height, int* refresh)
{
    LocalRecord record = m_settings.snapshot();
    *width = record.screenWidth;
    *height = record.screenHeight;
    *refresh = record.screenRefresh;
}

bool IMXPHALProgramServices::hasStoredScreen()
{
    return !m_settings.isFileUnreadable();
}

void IMXPHALProgramServices::storeScreen(int width, int height, int refresh)
{
    m_settings.setScreen(
        static_cast<uint16_t>(width), static_cast<uint16_t>(height), static_cast<uint16_t>(refresh), nullptr);
    m_settings.updateLocalFile();
}

void IMXPHALProgramServices::saveSettings()
{
    m_settings.updateLocalFile();
}

void IMXPHALProgramServices::exitApplication(const GfString& reason)
{
    app().exitP7(reason);
}

void IMXPHALProgramServices::setMfgTestPort(uint16_t port)
{
    ChannelDispatcher::getInstance()->setProxyPort(port);
    AddressDispatcher::getInstance()->setProxyPort(port);
    StringCommandDispatcher::getInstance()->setProxyPort(port);
    LevelDispatcher::getInstance()->setProxyPort(port);
    m_parser->addPort(port, StringCommandDispatcher::getInstance());
}

void IMXPHALProgramServices::executeCommand(uint16_t port, const GfString& text)
{
    m_parser->command(port, text);
}
