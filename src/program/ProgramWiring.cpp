#include "program/ProgramWiring.h"

#include <algorithm>

#include "base/Logger.h"
#include "base/TimerInterface.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "input/Gesture.h"
#include "input/InputManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "resources/BorderManager.h"
#include "rfbclient/VirtualPcController.h"
#include "rfbserver/SrfbServer.h"
#include "setup/Setup.h"
#include "telnet/TelnetPanelHost.h"
#include "ui/panel/DynamicImageInterface.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/panel/Panel.h"
#include "ui/views/ViewPanelInterface.h"
#include "ui/widgets/AnnotationLayer.h"
#include "ui/widgets/ModelPanelInterface.h"

namespace {

InputManager* inputManager()
{
    PHAL* platform = PHALKeeper::getInstance()->phal();
    return platform ? InputManager::of(platform->getInputManager()) : nullptr;
}

bool hasGroup(CommandParser::GroupSlot slot)
{
    return CommandParser::getInstance()->hasGroup(slot);
}

SetupPageManager* setupPage(App* app, SetupPageId id)
{
    auto* setup = dynamic_cast<Setup*>(app->getSetup());
    return setup ? setup->getSetupPage(id) : nullptr;
}

} // namespace

ProgramWiring::ProgramWiring(Panel& panel)
    : m_panel(panel)
    , m_borderStyles(*BorderManager::getInstance())
{
    App* app = App::getInstance();
    // Video calls are built for boards with a camera, which must then have
    // them installed; a board without one has none to install.
    PHAL* platform = PHALKeeper::getInstance()->phal();
    const bool videoCalls = platform != nullptr && platform->supportsVideoCom();
    // The services of App that no subsystem of this build provides yet say
    // so; once one is built its row turns built, and must then be installed.
    m_seams = {
        { "border styles", true, [this] { return BorderStyleSource::get() == &m_borderStyles; } },
        { "key codes", true,
            [] {
                InputManager* input = inputManager();
                return input && input->keyboardPassThrough() && input->keyboardPassThrough()->keyCodeMap();
            } },
        { "passcodes", true, [this] { return m_panel.passcode() != nullptr; } },
        { "gestures", true, [this] { return m_panel.input().gesture() != nullptr; } },
        { "page panel", true, [this] { return PagePanelInterface::get() == &m_panel; } },
        { "model panel", true, [this] { return ModelPanelInterface::get() == &m_panel; } },
        { "view panel", true, [this] { return ViewPanelInterface::get() == &m_panel.views(); } },
        { "page commands", true, [] { return hasGroup(CommandParser::PageGroup); } },
        { "panel commands", true, [] { return hasGroup(CommandParser::PanelGroup); } },
        { "list commands", true, [] { return hasGroup(CommandParser::ListGroup); } },
        { "profiles", true, [app] { return app->getProfileManager() != nullptr; } },
        { "web control", true,
            [] {
                SrfbServer* server = SrfbServer::Instance();
                return server != nullptr && server->isRunning();
            } },
        { "sound", true, [app] { return app->getSoundManager() != nullptr; } },
        { "dynamic images", true, [] { return DynamicImageInterface::get() != nullptr; } },
        { "media", true, [app] { return app->getMediaManager() != nullptr; } },
        { "setup", true, [app] { return app->getSetup() != nullptr; } },
        { "network page", true, [app] { return setupPage(app, SetupPageId::Network) != nullptr; } },
        { "notify page", true, [app] { return setupPage(app, SetupPageId::Notify) != nullptr; } },
        { "sip", true, [app] { return app->getSipUserAgent() != nullptr; } },
        { "intercom", true, [app] { return app->getIntercom() != nullptr; } },
        { "matrix", true, [app] { return app->getMatrixInterface() != nullptr; } },
        { "telnet", true, [app] { return app->getTelnetInterface() != nullptr; } },
        { "annotation", true, [app] { return app->getVirtualPcAnnotate() != nullptr; } },
        { "desktop annotation", true, [] { return AnnotationLayer::hasMaker(); } },
        { "picture view", true, [app] { return app->getPictureView() != nullptr; } },
        { "zero config", false, [app] { return app->getZeroConf() != nullptr; } },
        { "video calls", videoCalls, [app] { return app->getVideocom() != nullptr; } },
    };
}

ProgramWiring::~ProgramWiring()
{
    if (BorderStyleSource::get() == &m_borderStyles)
        BorderStyleSource::set(nullptr);
    TelnetPanelHost::setLift(nullptr);
    VirtualPcController::setMouseRouterSource(nullptr);
}

void ProgramWiring::install()
{
    BorderStyleSource::set(&m_borderStyles);
    // The console's position report and the desktops' mouse button.
    TelnetPanelHost::setLift(&m_panel.lift());
    VirtualPcController::setMouseRouterSource(&m_panel.mouseRouterSource());
    // The first start trains the network and writes its weights file.
    PHAL* phal = PHALKeeper::getInstance()->phal();
    m_panel.input().setGesture(std::make_unique<Gesture>(
        static_cast<uint16_t>(phal != nullptr ? phal->m_gestureMinStroke : 20), nullptr, 0, programTimers()));
}

ProgramWiring::SeamState ProgramWiring::stateOf(const Seam& seam)
{
    // An installed service counts whatever the table says of the build.
    if (seam.installed && seam.installed())
        return SeamState::Installed;
    return seam.built ? SeamState::Default : SeamState::NotBuilt;
}

const char* ProgramWiring::stateName(SeamState state)
{
    switch (state) {
    case SeamState::Installed:
        return "installed";
    case SeamState::Default:
        return "default";
    case SeamState::NotBuilt:
        return "not built";
    }
    return "?";
}

GfString ProgramWiring::describe(const std::vector<Seam>& seams)
{
    GfString text;
    for (const Seam& seam : seams) {
        if (!text.empty())
            text += ", ";
        text += seam.name;
        text += '=';
        text += stateName(stateOf(seam));
    }
    return text;
}

bool ProgramWiring::report() const
{
    GfString unset;
    for (const Seam& seam : m_seams)
        if (stateOf(seam) == SeamState::Default) {
            if (!unset.empty())
                unset += ", ";
            unset += seam.name;
        }
    Logger* log = Logger::Instance();
    // In lines of a few seams: one log line holds only so much.
    constexpr std::size_t c_perLine = 8;
    for (std::size_t first = 0; first < m_seams.size(); first += c_perLine) {
        const std::vector<Seam> part(m_seams.begin() + static_cast<std::ptrdiff_t>(first),
            m_seams.begin() + static_cast<std::ptrdiff_t>(std::min(first + c_perLine, m_seams.size())));
        log->Print("ProgramWiring::report %s", describe(part).c_str());
    }
    if (!unset.empty())
        log->Log(LogCat::Misc, LogLevel::Warn, "ProgramWiring::report built but not installed: %s", unset.c_str());
    return unset.empty();
}
