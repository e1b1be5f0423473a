/*
 * Makes the one panel, joins it to the event loop, brings up the screen and passes focus changes
 * on to the focus member. Construction wires the members together and registers for events last;
 * destruction leaves the registry first and then stops what still ticks. checkScreen settles the
 * resolution with the platform, and then either restarts or applies the power settings and turns
 * the screen on.
 */
#include "ui/panel/Panel.h"

#include "ui/panel/ExtButtonManager.h"

#include "base/Logger.h"
#include "event/ChannelDispatcher.h"
#include "event/EventHandlerRegistry.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "input/Gesture.h"
#include "kv/kvHostAction.h"
#include "kv/kvTimeScale.h"
#include "loader/XmlFileLoader.h"
#include "loader/XmlProjectParser.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/PHALVideoRGB.h"
#include "phal/Resolution.h"
#include "resources/ProjectInfo.h"
#include "settings/LocalInfo.h"
#include "ui/panel/DynamicImageInterface.h"
#include "ui/panel/FirstRunScreen.h"
#include "ui/panel/Page.h"
#include "ui/panel/Popup.h"
#include "ui/panel/URLInterface.h"
#include "ui/subpages/Subpage.h"
#include "ui/subpages/SubpageGroup.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

// What a restart waits before the program ends.
constexpr uint32_t c_restartWaitMs = 3000;

void startupStringHook()
{
    Panel::Instance()->sendStartupString();
}

} // namespace

Panel* Panel::Instance()
{
    // Never destroyed: timer and link threads may reach it until the end.
    static Panel* panel = [] {
        // Initialization of a local static runs once, and other threads calling meanwhile wait for
        // it. The hook itself goes through Instance(), so it must not run until this initializer
        // has returned.
        auto* made = new Panel;
        StringCommandDispatcher::getInstance()->setStartupStringHook(startupStringHook);
        return made;
    }();
    return panel;
}

Panel::Panel(TimerManager& timers)
    : EventHandler(Join::Later)
    , m_power(m_platformPower, m_setup, timers)
    , m_views(m_store, *this, m_keyboard, m_services, timers)
    , m_input({ m_setup, m_power, m_platformPower, m_focus, m_keyboard, m_store, *this, m_transitions,
                  m_loadTargets.passcode(), m_services },
          timers)
{
    // Set before joining the event loop, since events may arrive from then on.
    m_platformPower.onResourceRefresh = [this](bool suspend) { m_resources.suspendAll(suspend); };
    joinEventLoop();
}

void Panel::joinEventLoop()
{
    // The application is made before the panel at start-up; panels of tools
    // and tests without one get their events through event directly.
    if (EventHandlerRegistry::get() == nullptr) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "Panel::joinEventLoop: no application; no events");
        return;
    }
    // The mask comes before the registration, so the panel is not registered without it.
    setEventMask(c_eventMask);
    joinRegistry();
}

Panel::~Panel()
{
    // Leaving first keeps new events from being sent to a panel that is being taken apart.
    leaveRegistry();
    // The tick flips pages and the blink and marquee ticks reach their
    // buttons: they stop before the pages go, and the views that go with the
    // pages find the default interface.
    m_power.stop();
    m_views.blinkManager().stop();
    m_views.marqueeManager().stop();
    m_input.releaseExtButtons();
    // Another panel may have installed its own views since; only this panel's are taken out.
    if (ViewPanelInterface::get() == &m_views)
        ViewPanelInterface::set(nullptr);
}

Subpage* Panel::subpageById(uint32_t id)
{
    // The cast gives null both when the store returns null and when the entry is not a Subpage.
    return dynamic_cast<Subpage*>(m_store.getSubpage(id));
}

Subpage* Panel::subpageByName(const GfString& name)
{
    return dynamic_cast<Subpage*>(m_store.getSubpageByName(name));
}

int Panel::screenWidth()
{
    // A width of 0 means the setup names none: 1280 is returned as it is, while 0 falls back to
    // the base class's width.
    return m_setup.screenWidth != 0 ? static_cast<int>(m_setup.screenWidth) : ModelPanelInterface::screenWidth();
}

int Panel::screenHeight()
{
    return m_setup.screenHeight != 0 ? static_cast<int>(m_setup.screenHeight) : ModelPanelInterface::screenHeight();
}

void Panel::checkScreen(bool restartAllowed)
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    LocalInfo* local = LocalInfo::getInstance();
    if (phal == nullptr || local == nullptr) {
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Error, "Panel::checkScreen() couldn't get handle!!!");
        return;
    }
    // Start at 0, so a platform that leaves them alone reports a touch size of 0 by 0.
    int touchWidth = 0;
    int touchHeight = 0;
    phal->verifyTouchResolution(&touchWidth, &touchHeight);
    int width = static_cast<int>(m_setup.screenWidth);
    int height = static_cast<int>(m_setup.screenHeight);
    int refresh = static_cast<int>(m_setup.screenRefresh);
    // The platform may change all three values through the pointers. They are written back to the
    // setup, so that screenWidth and screenHeight answer with the size in use.
    phal->updateResolution(&width, &height, &refresh);
    m_setup.screenWidth = static_cast<uint32_t>(width);
    m_setup.screenHeight = static_cast<uint32_t>(height);
    m_setup.screenRefresh = static_cast<uint32_t>(refresh);

    FirstRunScreen::Platform platform;
    platform.width = static_cast<uint16_t>(width);
    platform.height = static_cast<uint16_t>(height);
    platform.refresh = static_cast<uint16_t>(refresh);
    platform.description = m_setup.screenDescription;
    platform.touchWidth = static_cast<uint16_t>(touchWidth);
    platform.touchHeight = static_cast<uint16_t>(touchHeight);
    platform.defaultRefresh = static_cast<uint16_t>(phal->getDefaultRefreshRate());
    // With a restart due, nothing below runs: no timeouts are set, the tick does not start and the
    // screen is not turned on. The return matters because m_restart is a replaceable call that may
    // come back.
    if (FirstRunScreen::decide(*local, platform, restartAllowed)) {
        m_restart();
        return;
    }
    if (Resolution* resolution = phal->getResolution()) {
        resolution->verifyResolution();
        resolution->checkResolution();
    }
    if (PHALVideoRGB* video = phal->getPhalVideo())
        video->setScreenSize(width, height);
    // The timeouts are in place before the tick starts, so its first run already works with the
    // stored settings.
    m_power.applyDisplayTimeout(local->getPanelTimeoutValue());
    m_power.shutdownSet(local->getShutdownValue());
    m_power.setIdleTimeout(PanelPower::idleMinutes(local->get(&LocalRecord::panelIdle)));
    m_power.startTick();
    phal->screenOn();
    phal->startRfbServer();
}

void Panel::restartProgram()
{
    Logger::Instance()->Log(LogCat::Misc, LogLevel::Warn, "Panel::checkScreen() screen mode changed - restarting");
    // File systems are synced before the wait, so settings just written are on their way to
    // storage well before the program ends. std::exit destroys static objects, but not the panel
    // from Instance(), which only a static pointer refers to.
    kvHostSyncFileSystems();
    std::this_thread::sleep_for(std::chrono::milliseconds(kvScaledMs(c_restartWaitMs)));
    std::exit(1);
}

void Panel::switchNavFocusToModel(Model* target, uint32_t direction, bool fromPageSwitch)
{
    m_focus.switchNavFocusToModel(target, static_cast<int>(direction), fromPageSwitch);
}

void Panel::rehomeNavFocus(Page* page, Page* target)
{
    // Focus moves only when the given page is the current one; for another page, or null, the call
    // does nothing.
    if (page != nullptr && page == currentPage()) {
        m_focus.switchNavFocusToPage(target);
    }
}

void Panel::setInputFocus(Popup* popup)
{
    // The popup takes the place of the page here, and the null element means that none of its
    // children is singled out.
    m_focus.setElementFocus(popup, nullptr);
}

void Panel::releaseInputFocus(Popup* popup)
{
    m_focus.releasePageFocus(popup);
}

void Panel::setInputFocus(Model* page, Model* element)
{
    m_focus.setElementFocus(page, element);
}

void Panel::releaseInputFocus(Model* page, Model* element)
{
    m_focus.releaseElementFocus(page, element);
}
