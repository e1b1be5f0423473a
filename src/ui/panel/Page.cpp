#include "ui/panel/Page.h"

#include "base/Logger.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "ui/widgets/ModelPanelInterface.h"

#include <atomic>
#include <cstdlib>
#include <utility>

namespace {

std::atomic<Page::PageViewFactory> g_pageViewFactory { nullptr };

} // namespace

void Page::setViewFactory(PageViewFactory factory)
{
    g_pageViewFactory.store(factory);
}

Page::Page(TimerManager& timers)
    : Button(nullptr, timers)
    , m_pageMutex(makeKvMutex())
    , m_popupMutex(makeKvMutex())
{
}

Page::~Page()
{
    timerStopAll();
}

void Page::takePageMutex() const
{
    kvMutexLock(m_pageMutex.get(), -1, "void Page::takePageMutex()");
}

void Page::givePageMutex() const
{
    kvMutexUnlock(m_pageMutex.get());
}

void Page::takePopupMutex() const
{
    kvMutexLock(m_popupMutex.get(), -1, "void Page::takePopupMutex()");
}

void Page::givePopupMutex() const
{
    kvMutexUnlock(m_popupMutex.get());
}

void Page::realize()
{
    for (Model* child : m_buttons)
        child->realize();
    for (Model* child : m_extraButtons)
        child->realize();
    Button::realize();
}

ModelView* Page::createView(ModelView*)
{
    PageViewFactory factory = g_pageViewFactory.load();
    std::unique_ptr<ModelView> view = factory ? factory(*this) : nullptr;
    ModelView* made = view.get();
    if (made)
        setView(std::move(view));
    createChildViews(made, true);
    return made;
}

void Page::createChildViews(ModelView* view, bool withExtraButtons)
{
    for (Model* child : m_buttons)
        child->createView(view);
    if (withExtraButtons) {
        for (Model* child : m_extraButtons)
            child->createView(view);
    }
    if (view) {
        view->createControllers();
        view->updateGeometry();
    }
}

bool Page::setParameter(int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    switch (token) {
    case PageName:
        Model::setParameter(Model::Name, text, attributes, xScale, yScale);
        break;
    case PageWidth:
        Model::setParameter(Model::Width, text, attributes, xScale, yScale);
        break;
    case PageHeight:
        Model::setParameter(Model::Height, text, attributes, xScale, yScale);
        break;
    case PageAddress:
        Model::setParameter(Model::AddressCode, text, attributes, xScale, yScale);
        break;
    case PageChannel:
        Model::setParameter(Model::ChannelCode, text, attributes, xScale, yScale);
        break;
    case PageAddressPort:
        Model::setParameter(Model::AddressPort, text, attributes, xScale, yScale);
        break;
    case PageChannelPort:
        Model::setParameter(Model::ChannelPort, text, attributes, xScale, yScale);
        break;
    case PageId:
        m_pageId.store(static_cast<uint32_t>(std::strtoul(text != nullptr ? text : "0", nullptr, 10)));
        break;
    default:
        break;
    }
    return true;
}

void Page::executeCommand(CommandData&) { }

void Page::clipToScreen()
{
    ModelPanelInterface* panel = ModelPanelInterface::get();
    const int width = panel->screenWidth();
    const int height = panel->screenHeight();
    ModelLock lock(*this);
    if (right + 1 - left < width)
        right = left + width - 1;
    if (bottom + 1 - top < height)
        bottom = top + height - 1;
}

bool Page::isSystemPage() const
{
    const GfString& name = getName();
    return name.size() >= 2 && name[0] == '_' && name[1] == '_';
}

bool Page::isUserPage() const
{
    const GfString& name = getName();
    return name.empty() || name[0] != '_';
}

void Page::addButton(Model* child)
{
    if (child->getScrollUpFlag())
        m_suButton = child;
    else if (child->getScrollNextFlag())
        m_snButton = child;
    m_buttons.push_back(child);
}

void Page::addExtraButton(Model* child)
{
    m_extraButtons.push_back(child);
}

void Page::moveButtonsBy(int dx, int dy, bool sizeToScreen, bool refresh)
{
    if (sizeToScreen) {
        const LocalRecord settings = LocalInfo::getInstance()->snapshot();
        int width = settings.screenWidth;
        int height = settings.screenHeight;
        PHAL* phal = PHALKeeper::getInstance()->phal();
        const int rotation = phal ? phal->getRotation() : 0;
        if (rotation == 90 || rotation == 270)
            std::swap(width, height);
        ModelLock lock(*this);
        right = left - 1 + width;
        bottom = top - 1 + height;
    }
    for (Model* child : m_buttons)
        child->moveBy(dx, dy, refresh);
    for (Model* child : m_extraButtons)
        child->moveBy(dx, dy, refresh);
}

Model* Page::findButtonByChannel(uint16_t code) const
{
    for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it) {
        if ((*it)->getChannelCode() == code)
            return *it;
    }
    for (auto it = m_extraButtons.rbegin(); it != m_extraButtons.rend(); ++it) {
        if ((*it)->getChannelCode() == code)
            return *it;
    }
    return nullptr;
}

Model* Page::getDefaultNavFocusModel() const
{
    Model* found = nullptr;
    for (Model* child : m_buttons) {
        if (child->hasNavNeighbors() && child->canTakeNavFocus()) {
            found = child;
            break;
        }
    }
    Logger::Instance()->Log(
        LogCat::Misc, LogLevel::Diag, "Page::getDefaultNavFocusModel: 0x%lX", reinterpret_cast<unsigned long>(found));
    return found;
}

Model* Page::getCurrentNavFocusModel() const
{
    for (Model* child : m_buttons) {
        if (child->hasNavFocus()) {
            Logger::Instance()->Log(LogCat::Misc, LogLevel::Diag,
                "Page::getCurrentNavFocusModel: on page %s, 0x%lX has focus", getName().c_str(),
                reinterpret_cast<unsigned long>(child));
            return child;
        }
    }
    return getDefaultNavFocusModel();
}

void Page::resetNavFocus()
{
    Model* current = getCurrentNavFocusModel();
    Model* fallback = getDefaultNavFocusModel();
    if (current == fallback)
        return;
    if (current)
        current->lostNavFocus(false);
    if (fallback)
        fallback->gotNavFocus();
}
