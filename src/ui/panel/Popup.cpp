// The popup's attributes, commands, position and reports.
#include "ui/panel/Popup.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "event/CommandData.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfGraphic.h"
#include "settings/LocalInfo.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/views/PopupViewInterface.h"
#include "xml/XmlParser.h"

namespace {

std::atomic<Popup::PopupViewFactory> g_popupViewFactory { nullptr };

int32_t scaledLocation(const char* text, GfFixed scale)
{
    const int32_t value = XmlParser::toInt(text);
    return scale == c_FixedOne ? value : scaleByFixed(value, scale);
}

} // namespace

void Popup::setViewFactory(PopupViewFactory factory)
{
    g_popupViewFactory.store(factory);
}

Popup::Popup(TimerManager& timers)
    : Page(timers)
{
}

Popup::~Popup()
{
    timerStopAll();
    // A popup that goes in the middle of its effect ends it.
    if (m_effectState.load() != Idle)
        GfGraphic::getInstance()->effectEnded();
}

void Popup::setPopupView(std::unique_ptr<ModelView> view)
{
    PopupViewInterface* face = dynamic_cast<PopupViewInterface*>(view.get());
    if (!face)
        view.reset();
    m_popupView.store(nullptr);
    setView(std::move(view));
    m_popupView.store(face);
}

// The "vp" children of a popup get views too, drawn above the others: a
// child without a view would sit in the popup's lists unseen.
ModelView* Popup::createView(ModelView*)
{
    PopupViewFactory factory = g_popupViewFactory.load();
    std::unique_ptr<ModelView> view = factory ? factory(*this) : nullptr;
    if (view)
        setPopupView(std::move(view));
    ModelView* made = getPopupView() ? getView() : nullptr;
    createChildViews(made, true);
    return made;
}

GfString Popup::getGroup() const
{
    ModelLock lock(*this);
    return m_group;
}

void Popup::setGroup(const GfString& group)
{
    ModelLock lock(*this);
    m_group = group;
}

bool Popup::setParameter(int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    const uint32_t value = XmlParser::toUnsigned(text);
    ModelLock lock(*this);
    switch (token) {
    case PageLeft:
        Model::setParameter(Model::Left, text, attributes, xScale, yScale);
        m_home.x = left;
        break;
    case PageTop:
        Model::setParameter(Model::Top, text, attributes, xScale, yScale);
        m_home.y = top;
        break;
    case Group:
        m_group = text ? text : "";
        break;
    case Timeout:
        m_timeout.store(value);
        break;
    case Modal:
        m_modal.store(value != 0);
        break;
    case ShowEffect:
        m_settings.showEffect = value;
        break;
    case ShowTime:
        m_settings.showTime = value;
        break;
    case ShowLocX:
        m_settings.showLocX = scaledLocation(text, xScale);
        break;
    case ShowLocY:
        m_settings.showLocY = scaledLocation(text, yScale);
        break;
    case HideEffect:
        m_settings.hideEffect = value;
        break;
    case HideTime:
        m_settings.hideTime = value;
        break;
    case HideLocX:
        m_settings.hideLocX = scaledLocation(text, xScale);
        break;
    case HideLocY:
        m_settings.hideLocY = scaledLocation(text, yScale);
        break;
    case ResetPos:
        m_settings.resetPos = value;
        break;
    default:
        return Page::setParameter(token, text, attributes, xScale, yScale);
    }
    return true;
}

void Popup::executeCommand(CommandData& command)
{
    const CmdWordsRecord& words = command.record<CmdWordsRecord>();
    const uint16_t first = words.values[0];
    const uint16_t second = words.values[1];
    if (command.id == SetTimeout) {
        setTimeout(first);
        return;
    }
    ModelLock lock(*this);
    switch (command.id) {
    case SetModal:
        m_modal.store(first != 0);
        break;
    case SetHideEffect:
        m_settings.hideEffect = first;
        break;
    case SetHideTime:
        m_settings.hideTime = first;
        break;
    case SetHidePosition:
        m_settings.hideLocX = first;
        m_settings.hideLocY = second;
        break;
    case SetShowEffect:
        m_settings.showEffect = first;
        break;
    case SetShowTime:
        m_settings.showTime = first;
        break;
    case SetShowPosition:
        m_settings.showLocX = first;
        m_settings.showLocY = second;
        break;
    case SetResetPosition:
        m_settings.resetPos = first;
        break;
    default:
        break;
    }
}

Popup::Settings Popup::getSettings() const
{
    ModelLock lock(*this);
    return m_settings;
}

GfPoint Popup::getHome() const
{
    ModelLock lock(*this);
    return m_home;
}

// Children's coordinates in the project file are relative to the popup.
void Popup::addButton(Model* child)
{
    child->moveBy(left, top, false);
    Page::addButton(child);
}

void Popup::addExtraButton(Model* child)
{
    child->moveBy(left, top, false);
    Page::addExtraButton(child);
}

void Popup::moveChildren(int dx, int dy)
{
    Model::moveBy(dx, dy, true);
    moveButtonsBy(dx, dy, false, true);
}

void Popup::moveBy(int dx, int dy)
{
    moveChildren(dx, dy);
    ModelLock lock(*this);
    m_settings.showLocX += dx;
    m_settings.showLocY += dy;
    m_settings.hideLocX += dx;
    m_settings.hideLocY += dy;
    m_home.x += dx;
    m_home.y += dy;
}

void Popup::moveTo(const GfPoint& point)
{
    const GfRect now = getRect();
    const int dx = point.x - now.left;
    const int dy = point.y - now.top;
    if (dx != 0 || dy != 0)
        moveChildren(dx, dy);
}

void Popup::moveToStoredPosition(Page* page)
{
    if (page->hasStoredPosition(this))
        moveTo(page->getStoredPosition(this));
    else
        moveTo(getHome());
}

void Popup::centerOnScreen()
{
    const LocalRecord settings = LocalInfo::getInstance()->snapshot();
    const GfRect now = getRect();
    ModelLock lock(*this);
    m_home.x = (settings.screenWidth - now.width()) / 2;
    m_home.y = (settings.screenHeight - now.height()) / 2;
}

void Popup::setTimeout(uint32_t tenths)
{
    m_timeout.store(tenths);
    PopupViewInterface* view = getPopupView();
    if (!view || !isVisible() || !view->isOnScreen())
        return;
    if (tenths != 0)
        view->timerReset();
    else
        view->stopTimer();
}

bool Popup::isTopLayer() const
{
    return isModal() || (!getName().empty() && getName()[0] == '_');
}

void Popup::reportOperation(Page* page, int operation)
{
    PagePanelInterface* panel = PagePanelInterface::get();
    const int mode = panel->popupReportMode();
    if (mode == 0)
        return;
    Page* current = panel->currentPage();
    if (current && current->isSystemPage())
        return;
    if (mode == 1 && isSystemPage())
        return;
    const GfPoint at = page && page->hasStoredPosition(this) ? page->getStoredPosition(this) : getHome();
    Logger::Instance()->Log(LogCat::Command, LogLevel::Diag, "Popup op: %d for %s at %dx%x", operation,
        getName().c_str(), at.x, static_cast<unsigned>(at.y));
    nStringVariant name(1);
    name.assign(getName().data(), getName().size());
    StringCommandDispatcher::getInstance()->sendCustomEvent(
        1, 0, c_reportEvent, static_cast<uint16_t>(operation), at.x, at.y, 0, &name);
}
