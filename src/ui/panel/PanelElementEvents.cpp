// The panel's events for its elements: navigation steps and focus, the
// scroll keys and video snapshots.
#include "ui/panel/PanelInput.h"

#include "base/Logger.h"
#include "event/MouseEvent.h"
#include "event/NavigationEvent.h"
#include "event/NavigationFocusEvent.h"
#include "event/SnapshotEvent.h"
#include "ui/panel/Page.h"
#include "ui/panel/PanelEventCast.h"
#include "ui/panel/PanelFocus.h"
#include "ui/panel/PanelPageControl.h"
#include "ui/panel/PanelPower.h"
#include "ui/panel/ScrollEvent.h"
#include "ui/views/PageView.h"
#include "ui/views/View.h"

namespace {

// The scroll keys' press and release reach a marked button at this point.
constexpr EventPoint c_scrollPoint { 1, 1, 0 };

} // namespace

void PanelInput::navigationEvent(Event* event)
{
    auto* navigation = panelEventAs<NavigationEvent>(event);
    if (navigation == nullptr) {
        return;
    }
    Logger* log = Logger::Instance();
    log->Log(LogCat::Input, LogLevel::Diag, "Panel::event: Navigation: dir=%u", navigation->getDirection());
    Page* page = m_parts.focus.navFocusPage();
    Model* model = page != nullptr ? page->getCurrentNavFocusModel() : nullptr;
    if (model == nullptr) {
        log->Log(LogCat::Input, LogLevel::Diag, "Panel::event: Navigation: no navigation on current page");
        return;
    }
    log->Log(LogCat::Input, LogLevel::Diag, "Panel::event Navigation: pCurrentNavFocusModel=0x%lX",
        reinterpret_cast<unsigned long>(model));
    ModelView* view = model->getView();
    if (view == nullptr || !view->isOnScreen()) {
        log->Log(LogCat::Input, LogLevel::Diag, "Panel::handleNavigation: model view is not visible: return");
        return;
    }
    model->handleNavigation(navigation);
}

void PanelInput::navigationFocusEvent(Event* event)
{
    auto* focus = panelEventAs<NavigationFocusEvent>(event);
    if (focus == nullptr) {
        return;
    }
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "Panel::event NavigationFocus: 0x%lX %s focus",
        reinterpret_cast<unsigned long>(focus->getElement()), focus->getGot() ? "got" : "lost");
    auto* model = dynamic_cast<Model*>(focus->getElement());
    if (focus->getGot() != 0 && model != nullptr) {
        m_parts.focus.setNavFocusPage(dynamic_cast<Page*>(model->getParent()));
    }
}

void PanelInput::scrollEvent(Event* event)
{
    auto* scroll = panelEventAs<ScrollEvent>(event);
    if (scroll == nullptr) {
        return;
    }
    const uint32_t direction = scroll->getDirection();
    const bool start = scroll->getType() == Event::ScrollStart;
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag,
        start ? "Panel::event() Event::ScrollStart: dir=%u" : "Panel::event() Event::ScrollStop: dir=%u", direction);
    Page* page = m_parts.pages.currentPage();
    Model* marked = nullptr;
    if (page != nullptr) {
        marked = direction == ScrollEvent::Up ? page->getScrollUpButton() : page->getScrollNextButton();
    }
    View* markedView = marked != nullptr ? dynamic_cast<View*>(marked->getView()) : nullptr;
    if (!start) {
        if (!m_parts.power.isDisplayInactive()) {
            if (markedView != nullptr) {
                m_scrollView = markedView;
                MouseEvent release(Event::TouchRelease, c_scrollPoint, 0);
                m_scrollView->handleMouseEvent(&release);
            } else if (m_scrollView != nullptr) {
                m_scrollView->getModel()->handleScroll(scroll);
            }
        }
        m_scrollView = nullptr;
        return;
    }
    if (m_parts.power.isDisplayInactive()) {
        m_parts.power.noteUserActivity();
        return;
    }
    m_parts.power.noteUserActivity();
    auto* pageView = page != nullptr ? dynamic_cast<PageView*>(page->getView()) : nullptr;
    if (pageView == nullptr) {
        return;
    }
    if (markedView != nullptr) {
        m_scrollView = markedView;
        MouseEvent press(Event::TouchPress, c_scrollPoint, 1);
        m_scrollView->handleMouseEvent(&press);
        return;
    }
    if (m_scrollView == nullptr) {
        View* found = nullptr;
        if (pageView->findScrollTarget(&found)) {
            m_scrollView = found;
        }
    }
    if (m_scrollView != nullptr) {
        m_scrollView->getModel()->handleScroll(scroll);
    }
}

void PanelInput::snapshotEvent(Event* event)
{
    auto* snapshot = panelEventAs<SnapshotEvent>(event);
    if (snapshot == nullptr) {
        return;
    }
    Logger::Instance()->Log(
        LogCat::Input, LogLevel::Diag, "Panel::event() Event::Snapshot: state=%u", snapshot->getState());
    auto* model = dynamic_cast<Model*>(snapshot->getElement());
    View* view = model != nullptr ? dynamic_cast<View*>(model->getView()) : nullptr;
    if (view == nullptr) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn,
            "Panel::event() Received Snapshot event for invalid button; state=[%u], model=[%p], "
            "view=[%p]",
            snapshot->getState(), static_cast<void*>(model), static_cast<void*>(view));
        return;
    }
    view->handleSnapshotEvent(snapshot);
}
