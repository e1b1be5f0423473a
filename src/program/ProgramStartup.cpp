#include "program/ProgramStartup.h"

#include "base/Logger.h"
#include "base/TimerInterface.h"
#include "command/CommandList.h"
#include "command/CommandPage.h"
#include "command/CommandPanel.h"
#include "command/CommandParser.h"
#include "command/KeyCodeMap.h"
#include "core/App.h"
#include "core/ISipUserAgent.h"
#include "core/IntercomInterface.h"
#include "core/PictureViewInterface.h"
#include "core/SetupInterface.h"
#include "event/ChannelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfGraphic.h"
#include "imx/C2dFallbackStatistics.h"
#include "input/InputManager.h"
#include "input/MouseHandler.h"
#include "internet/DynamicImages.h"
#include "kv/kvSysRoot.h"
#include "loader/XmlFileLoader.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "program/ProgramCommandPanelHost.h"
#include "program/ProgramHooks.h"
#include "resources/BorderManager.h"
#include "resources/TableManager.h"
#include "settings/LocalInfo.h"
#include "settings/ProfileManager.h"
#include "settings/StatManager.h"
#include "ui/panel/DynamicImageInterface.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelCalibrationHost.h"
#include "ui/views/ButtonView.h"
#include "ui/views/PageView.h"
#include "ui/views/PopupView.h"
#include "ui/views/ViewPanelInterface.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "xml/XmlDataPaths.h"

#include <filesystem>
#include <system_error>

ProgramStartup::ProgramStartup(XmlFileLoader& loader, LocalInfo& settings)
    : m_loader(&loader)
    , m_settings(&settings)
{
    m_loader->setSettings(m_settings);
}

ProgramStartup::~ProgramStartup()
{
    if (m_c2dFallbacks && C2dFallbackCounter::get() == m_c2dFallbacks.get())
        C2dFallbackCounter::set(nullptr);
}

void ProgramStartup::setDataDirectories(const GfString& dataDirectory, const GfString& projectDirectory)
{
    // The settings files are named through the data directory ("user/../"),
    // so without it they could be neither read nor saved.
    std::error_code error;
    std::filesystem::create_directories(kvSysPath(dataDirectory.c_str()), error);
    if (error)
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Error, "ProgramStartup::setDataDirectories cannot make %s: %s",
            dataDirectory.c_str(), error.message().c_str());
    m_loader->paths()->setDataDirectory(dataDirectory);
    m_loader->paths()->setProjectDirectoryName(projectDirectory);
}

ProfileManagerInterface* ProgramStartup::createProfileManager()
{
    return new ProfileManager(m_loader->paths());
}

void ProgramStartup::loadSystemFiles()
{
    m_loader->loadSystemFiles();
}

void ProgramStartup::loadSetupPages()
{
    m_loader->loadSetupPages();
}

void ProgramStartup::startBorderPreCache()
{
    BorderManager::getInstance()->startPreCacheThread();
}

void ProgramStartup::loadProjectFiles()
{
    m_loader->loadProjectFiles();
}

void ProgramStartup::stopBorderPreCache()
{
    BorderManager::getInstance()->stopPreCache();
}

void ProgramStartup::createStatManager()
{
    StatManager::createInstance();
    if (!m_c2dFallbacks) {
        m_c2dFallbacks = std::make_unique<C2dFallbackStatistics>(*StatManager::getInstance());
        C2dFallbackCounter::set(m_c2dFallbacks.get());
    }
}

bool ProgramStartup::isSafeMode()
{
    return m_settings->get(&LocalRecord::safeMode) != 0;
}

void ProgramStartup::setSafeMode(int value)
{
    m_settings->setSafeMode(static_cast<uint16_t>(value));
}

void ProgramStartup::setupPassThrough()
{
    PHAL* platform = PHALKeeper::getInstance()->phal();
    if (InputManager* input = platform ? InputManager::of(platform->getInputManager()) : nullptr) {
        // The command language's key codes, for the whole run.
        static const KeyCodeMap keyCodes;
        input->setupPassThrough(&keyCodes, StringCommandDispatcher::getInstance());
    }
}

void ProgramStartup::checkScreen(bool restartAllowed)
{
    if (m_panel)
        m_panel->checkScreen(restartAllowed);
}

void ProgramStartup::initPanel()
{
    if (!m_panel)
        return;
    // The master's commands on every port of the project go to the parser.
    // Counted wider than a port number, so that the last port ends the loop.
    const uint32_t ports = ChannelDispatcher::getInstance()->getPortCount();
    for (uint32_t port = 1; port <= ports; ++port)
        CommandParser::getInstance()->addPort(static_cast<uint16_t>(port), StringCommandDispatcher::getInstance());
    m_panel->init();
    if (PictureViewInterface* viewer = App::getInstance()->getPictureView())
        viewer->createPictureViewPage(m_panel->screenWidth(), m_panel->screenHeight());
}

void ProgramStartup::showPowerUpPopups()
{
    if (m_panel)
        m_panel->showPowerUpPopups();
    if (SetupInterface* setup = App::getInstance()->getSetup())
        setup->checkUpgradeError();
}

void ProgramStartup::installPanel(Panel* panel)
{
    m_panel = panel;
    // Views of the application's slots: a service registered later in the
    // start (the setup pages, the telephone) is the panel's too.
    panel->setServices(panelServicesOf(*App::getInstance()));
    m_loader->setTargets(&panel->loadTargets());
    PagePanelInterface::set(panel);
    ModelPanelInterface::set(panel);
    // A mouse's pointer stays on the loaded project's screen when the
    // screen size settings are unset.
    MouseHandler::setPanelSize([](int* width, int* height) {
        *width = ModelPanelInterface::get()->screenWidth();
        *height = ModelPanelInterface::get()->screenHeight();
    });
    // Before the project loads: its resources are made as they are read.
    App* app = App::getInstance();
    static DynamicImages dynamicImages(
        UrlServices { app->mediaManagerRef(), app->intercomRef(), app->sipUserAgentRef() }, programTimers());
    DynamicImageInterface::set(&dynamicImages);
    PanelCalibrationHost::install(*panel);
    panel->connectDispatchers();
    // The parser's page and panel groups hand their commands to the panel,
    // and the panel's own commands go to the parser.
    CommandParser* parser = CommandParser::getInstance();
    panel->views().setCommandParser(parser);
    parser->setGroup(CommandParser::PageGroup, std::make_unique<CommandPage>(*panel));
    parser->setGroup(CommandParser::PanelGroup,
        std::make_unique<CommandPanel>(*panel, std::make_unique<ProgramCommandPanelHost>(*panel)));
    parser->setGroup(CommandParser::ListGroup, std::make_unique<CommandList>(TableManager::getInstance()));
    ViewPanelInterface::set(&panel->views());
    GfGraphic::getInstance()->setPanel(&panel->views());
    // The input manager comes with the platform's initialisation, later.
    if (panel)
        panel->setCalibrationCheck([] {
            PHAL* platform = PHALKeeper::getInstance()->phal();
            InputManager* input = platform ? InputManager::of(platform->getInputManager()) : nullptr;
            return input == nullptr || input->isCalibrated();
        });
    // A SIP call or an intercom session keeps the display awake.
    panel->platformPower().callCheck = [] {
        App* app = App::getInstance();
        ISipUserAgent* sip = app->getSipUserAgent();
        IntercomInterface* intercom = app->getIntercom();
        return (sip && sip->IsCallActive()) || (intercom && intercom->isCallActive());
    };
    ButtonView::install();
    PageView::install();
    PopupView::install();
    ProgramHooks::install(*panel);
}
