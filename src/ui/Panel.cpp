#include "ui/Panel.h"

#include "ui/ExtButtonManager.h"

#include "base/Logger.h"
#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "input/Gesture.h"
#include "kv/kvHostAction.h"
#include "kv/kvTimeScale.h"
#include "loader/XmlProjectParser.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/PHALVideoRGB.h"
#include "phal/Resolution.h"
#include "resources/ProjectInfo.h"
#include "settings/LocalInfo.h"
#include "ui/DynamicImageInterface.h"
#include "ui/FirstRunScreen.h"
#include "ui/Page.h"
#include "ui/Popup.h"
#include "ui/Subpage.h"
#include "ui/SubpageGroup.h"
#include "ui/URLInterface.h"
#include "xml/XmlFileLoader.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

// The resource table's id of a resource's name.
constexpr int c_resourceNameId = 1;

void startupStringHook()
{
    Panel::Instance()->sendStartupString();
}

} // namespace

Panel* Panel::Instance()
{
    // Never destroyed: timer and link threads may reach it until the end.
    static Panel* panel = [] {
        auto* made = new Panel;
        StringCommandDispatcher::getInstance()->setStartupStringHook(startupStringHook);
        return made;
    }();
    return panel;
}

Panel::Panel(TimerManager* timers)
    : EventHandler(Join::Later)
    , m_power(m_platformPower, m_setup, timers)
    , m_blink(timers)
    , m_marquee(timers)
    , m_touchHost(*this, m_power, timers)
    , m_extButtonManager(std::make_unique<ExtButtonManager>(*this, timers))
{
    m_platformPower.onResourceRefresh = [this](bool suspend) {
        if (suspend)
            stopUpdateAllResource();
        else
            startUpdateAllResource();
    };
    joinEventLoop();
}

Panel::~Panel()
{
    leaveRegistry();
    // The tick flips pages and the blink and marquee ticks reach their
    // buttons: they stop before the pages go, and the views that go with the
    // pages find the default interface.
    m_power.stop();
    m_blink.stop();
    m_marquee.stop();
    m_extButtonManager.reset();
    if (ViewPanelInterface::get() == this)
        ViewPanelInterface::set(nullptr);
}

ExternalButtonReceiver* Panel::externalButtons()
{
    return m_extButtonManager.get();
}

void Panel::setParameter(int id, const char* text, const XmlAttributes*)
{
    m_setup.apply(id, text);
    switch (id) {
    case PanelSetupId::PortCount:
        ChannelDispatcher::getInstance()->setPortCount(static_cast<uint16_t>(m_setup.portCount));
        break;
    case PanelSetupId::ChannelCount:
        for (uint32_t port = 1; port <= m_setup.portCount; ++port) {
            ChannelDispatcher::getInstance()->setChannelCount(
                static_cast<uint16_t>(port), static_cast<uint16_t>(m_setup.channelCount));
        }
        break;
    case PanelSetupId::LevelCount:
        for (uint32_t port = 1; port <= m_setup.portCount; ++port) {
            LevelDispatcher::getInstance()->setLevelCount(
                static_cast<uint16_t>(port), static_cast<uint16_t>(m_setup.levelCount));
        }
        break;
    case PanelSetupId::BuildNumber:
        ProjectInfo::getInstance()->buildNumber = m_setup.buildNumber;
        break;
    default:
        break;
    }
}

bool Panel::setUserIrPort(int user, uint32_t port)
{
    return user >= 0 && setIrOutPortUser(static_cast<uint32_t>(user), port);
}

void Panel::addResource(const ProjectResourceRecord& resource)
{
    GfString name;
    for (const XmlElementRecord& element : resource.elements) {
        if (element.id == c_resourceNameId) {
            name = element.text;
        }
    }
    if (name.empty()) {
        Logger::Instance()->Log(LogCat::Page, LogLevel::Warn, "Panel::addResource: resource without a name dropped");
        return;
    }
    std::lock_guard lock(m_resourceLock);
    if (!m_resources.emplace(name, resource).second)
        return;
    DynamicImageInterface* service = DynamicImageInterface::get();
    if (!service)
        return;
    std::shared_ptr<URLInterface> url = service->createResource(GfString());
    for (const XmlElementRecord& element : resource.elements)
        url->parseXmlToken(element.id, element.text.c_str());
    m_urls.emplace(name, std::move(url));
}

bool Panel::addResource(const GfString& name)
{
    if (name.empty())
        return false;
    ProjectResourceRecord record;
    record.elements.push_back(XmlElementRecord::from(c_resourceNameId, name.c_str(), nullptr));
    std::lock_guard lock(m_resourceLock);
    if (m_resources.count(name) != 0)
        return false;
    addResource(record);
    return true;
}

std::shared_ptr<URLInterface> Panel::getResource(const GfString& name)
{
    std::lock_guard lock(m_resourceLock);
    auto it = m_urls.find(name);
    return it == m_urls.end() ? nullptr : it->second;
}

void Panel::stopUpdateAllResource()
{
    std::lock_guard lock(m_resourceLock);
    for (auto& [name, url] : m_urls)
        url->suspendUpdate(true);
}

void Panel::startUpdateAllResource()
{
    std::lock_guard lock(m_resourceLock);
    for (auto& [name, url] : m_urls)
        url->suspendUpdate(false);
}

bool Panel::hasResource(const GfString& name) const
{
    std::lock_guard lock(m_resourceLock);
    return !name.empty() && m_resources.count(name) != 0;
}

std::size_t Panel::resourceCount() const
{
    std::lock_guard lock(m_resourceLock);
    return m_resources.size();
}

// A later set of the same id replaces the entry; viewers take theirs when
// their views are made, after the project has loaded.
void Panel::addSubpageGroup(const SubpageGroupRecord& group)
{
    m_subpageGroups[group.id] = std::make_unique<SubpageGroup>(group);
}

SubpageGroup* Panel::getSubpageGroup(uint32_t id) const
{
    auto found = m_subpageGroups.find(id);
    return found == m_subpageGroups.end() ? nullptr : found->second.get();
}

Subpage* Panel::subpageById(uint32_t id)
{
    return dynamic_cast<Subpage*>(getSubpage(id));
}

Subpage* Panel::subpageByName(const GfString& name)
{
    return dynamic_cast<Subpage*>(getSubpageByName(name));
}

int Panel::screenWidth()
{
    return m_setup.screenWidth != 0 ? static_cast<int>(m_setup.screenWidth) : ModelPanelInterface::screenWidth();
}

int Panel::screenHeight()
{
    return m_setup.screenHeight != 0 ? static_cast<int>(m_setup.screenHeight) : ModelPanelInterface::screenHeight();
}

bool Panel::loadingSetupPages() const
{
    return XmlFileLoader::getInstance()->isLoadingSetupPages();
}

void Panel::checkScreen(bool restartAllowed)
{
    PHAL* phal = PHALKeeper::getInstance()->m_pPhal;
    LocalInfo* local = LocalInfo::getInstance();
    if (phal == nullptr || local == nullptr) {
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Error, "Panel::checkScreen() couldn't get handle!!!");
        return;
    }
    int touchWidth = 0;
    int touchHeight = 0;
    phal->verifyTouchResolution(&touchWidth, &touchHeight);
    int width = static_cast<int>(m_setup.screenWidth);
    int height = static_cast<int>(m_setup.screenHeight);
    int refresh = static_cast<int>(m_setup.screenRefresh);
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
    kvHostSyncFileSystems();
    std::this_thread::sleep_for(std::chrono::milliseconds(kvScaledMs(c_restartWaitMs)));
    std::exit(1);
}

void Panel::switchNavFocusToModel(Model* target, uint32_t direction, bool fromPageSwitch)
{
    switchNavFocusToModel(target, static_cast<int>(direction), fromPageSwitch);
}

void Panel::rehomeNavFocus(Page* page, Page* target)
{
    if (page != nullptr && page == currentPage()) {
        switchNavFocusToPage(target);
    }
}

void Panel::setInputFocus(Popup* popup)
{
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
