#include "program/IMXPHALProgramServices.h"

#include "audio/AudioMixer.h"
#include "audio/SoundManager.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "core/SoundManagerInterface.h"
#include "event/AddressDispatcher.h"
#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "imx/IMXFirmwareTransfer.h"
#include "imx/IMXTelnetKeeper.h"
#include "input/InputManager.h"
#include "kv/kvSysRoot.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "program/IMXPHALVorpLink.h"
#include "rfbclient/VpcManager.h"
#include "rfbserver/startRfbServer.h"
#include "settings/LocalInfo.h"
#include "vorp/VORPManager.h"
#include "vorp/VorpDevice.h"

#include <cstdlib>

IMXPHALProgramServices::IMXPHALProgramServices(LocalInfo* settings, App* app, CommandParser* parser)
    : m_settings(settings)
    , m_app(app)
    , m_parser(parser)
{
}

IMXPHALProgramServices::~IMXPHALProgramServices()
{
    // The link refers to the manager: it goes first.
    m_link.reset();
    m_vorpManager.reset();
    deleteTelnetKeeper();
    m_inputManager.reset();
    // The device goes before its mixer.
    if (m_internalMixer && App::m_pInstance != nullptr)
        if (SoundManagerInterface* sound = App::m_pInstance->getSoundManager())
            sound->removeAudioDev(SoundDeviceInternal);
    m_internalMixer.reset();
}

void IMXPHALProgramServices::createSound()
{
    if (m_internalMixer)
        return;
    // Under a system root ALSA reads its configuration from there too, so a
    // test or demo never plays on (or changes the mixer of) the host's card.
    if (kvSysRootActive() && std::getenv("ALSA_CONFIG_PATH") == nullptr)
        ::setenv("ALSA_CONFIG_PATH", kvSysPath("/etc/asound.conf").c_str(), 1);
    PHAL* platform = PHALKeeper::getInstance()->m_pPhal;
    auto* manager = new SoundManager(platform == nullptr || platform->supportsSound());
    m_internalMixer = std::make_unique<AudioMixer>("default", SoundDeviceInternal);
    m_internalMixer->addMixerControl(AudioMixer::cMic, "Capture", 0, true);
    m_internalMixer->addMixerControl(AudioMixer::cWave, "Playback", 0, false);
    m_internalMixer->restoreLevels();
    manager->addAudioDev(SoundDeviceInternal, "Internal", "default", "hw:0,0", m_internalMixer.get(), "", "");
    manager->setAudio(SoundDeviceInternal);
    (m_app ? m_app : App::getInstance())->setSoundManager(manager);
}

void IMXPHALProgramServices::createInputManager()
{
    if (m_inputManager)
        return;
    PHAL* platform = PHALKeeper::getInstance()->m_pPhal;
    // The board's input manager serves the on-screen keyboard's channels.
    m_inputManager = std::make_unique<InputManager>(true);
    m_inputManager->setTouchHandler(InputManager::createTouchHandler(!platform || platform->isTaveloS()));
}

InputManager* IMXPHALProgramServices::getInputManager()
{
    return m_inputManager.get();
}

void IMXPHALProgramServices::startTouch()
{
    if (m_inputManager)
        m_inputManager->startTouch();
}

void IMXPHALProgramServices::startRfbServer()
{
    ::startRfbServer();
}

void IMXPHALProgramServices::createRemoteDesktop()
{
    App* app = m_app ? m_app : App::getInstance();
    if (app->getVirtualPcAnnotate() == nullptr)
        app->setVirtualPcAnnotate(new VpcManager());
}

void IMXPHALProgramServices::createTelnetKeeper()
{
    if (m_telnet)
        return;
    // The keeper's own host reads the program's settings record.
    m_telnet = new IMXTelnetKeeper();
    // Tests and the demo move the console off port 23 (P7_TELNET_PORT).
    if (const char* port = std::getenv("P7_TELNET_PORT"); port && std::atoi(port) > 0)
        m_telnet->setPort(std::atoi(port));
    (m_app ? m_app : App::getInstance())->setTelnetInterface(m_telnet);
}

void IMXPHALProgramServices::initTelnetKeeper()
{
    App* app = m_app ? m_app : App::getInstance();
    if (m_telnet && app->getTelnetInterface() == m_telnet)
        m_telnet->init();
}

void IMXPHALProgramServices::deleteTelnetKeeper()
{
    if (!m_telnet)
        return;
    App* app = m_app ? m_app : App::getInstance();
    // App deletes the service it is handed when it is replaced.
    if (app->getTelnetInterface() == m_telnet)
        app->setTelnetInterface(nullptr);
    m_telnet = nullptr;
}

IMXControlLink* IMXPHALProgramServices::startControlLink(int startMode, PHALInfo* info)
{
    if (m_link)
        return m_link.get();
    m_vorpManager = std::make_unique<VORPManager>();
    m_vorpManager->setFileTransfer(new IMXFirmwareTransfer(m_vorpManager->getDevice(), info));
    m_vorpManager->startCommunication(static_cast<uint32_t>(startMode));
    m_link = std::make_unique<IMXPHALVorpLink>(*m_vorpManager);
    return m_link.get();
}

LocalInfo* IMXPHALProgramServices::settings() const
{
    return m_settings ? m_settings : LocalInfo::getInstance();
}

CommandParser* IMXPHALProgramServices::parser() const
{
    return m_parser ? m_parser : CommandParser::getInstance();
}

bool IMXPHALProgramServices::isCameraEnabled()
{
    return settings()->get(&LocalRecord::cameraEnable) != 0;
}

int IMXPHALProgramServices::getBrightnessSetting()
{
    return settings()->get(&LocalRecord::brightness);
}

void IMXPHALProgramServices::getStoredScreen(int* width, int* height, int* refresh)
{
    LocalRecord record = settings()->snapshot();
    *width = record.screenWidth;
    *height = record.screenHeight;
    *refresh = record.screenRefresh;
}

bool IMXPHALProgramServices::hasStoredScreen()
{
    return !settings()->isFileUnreadable();
}

void IMXPHALProgramServices::storeScreen(int width, int height, int refresh)
{
    settings()->setScreen(
        static_cast<uint16_t>(width), static_cast<uint16_t>(height), static_cast<uint16_t>(refresh), nullptr);
    settings()->updateLocalFile();
}

void IMXPHALProgramServices::saveSettings()
{
    settings()->updateLocalFile();
}

void IMXPHALProgramServices::exitApplication(const GfString& reason)
{
    (m_app ? m_app : App::getInstance())->exitP7(reason);
}

void IMXPHALProgramServices::setMfgTestPort(uint16_t port)
{
    ChannelDispatcher::getInstance()->setProxyPort(port);
    AddressDispatcher::getInstance()->setProxyPort(port);
    StringCommandDispatcher::getInstance()->setProxyPort(port);
    LevelDispatcher::getInstance()->setProxyPort(port);
    parser()->addPort(port);
}

void IMXPHALProgramServices::executeCommand(uint16_t port, const GfString& text)
{
    parser()->command(port, text);
}
