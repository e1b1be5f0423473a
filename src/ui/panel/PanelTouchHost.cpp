#include "ui/panel/PanelTouchHost.h"

#include "base/Logger.h"
#include "core/App.h"
#include "input/Gesture.h"
#include "ui/panel/Page.h"
#include "ui/panel/PageTransitions.h"
#include "ui/panel/PanelInput.h"
#include "ui/panel/PanelPageControl.h"
#include "ui/panel/PanelPower.h"
#include "ui/panel/TouchTable.h"
#include "ui/views/PageView.h"
#include "ui/views/PopupView.h"

#include <memory>

PanelTouchHost::PanelTouchHost(
    PanelInput& input, PanelPageControl& pages, PanelPower& power, PageTransitions& transitions, TimerManager& timers)
    : TimerInterface(timers)
    , m_input(input)
    , m_pages(pages)
    , m_power(power)
    , m_transitions(transitions)
{
}

PanelTouchHost::~PanelTouchHost()
{
    // A hit delay firing now posts through this object: it ends first.
    timerStopAll();
}

bool PanelTouchHost::displayInactive()
{
    return m_power.isDisplayInactive();
}

void PanelTouchHost::noteUserActivity()
{
    m_power.noteUserActivity();
}

TouchRouterHost::Hit PanelTouchHost::hitTest(const EventPoint& point)
{
    Page* page = m_pages.currentPage();
    auto* pageView = page != nullptr ? dynamic_cast<PageView*>(page->getView()) : nullptr;
    Hit hit;
    if (pageView == nullptr) {
        return hit;
    }
    pageView->findTarget(GfPoint { point.x, point.y }, &hit.target, &hit.container);
    if (hit.container == PageView::subpageHandler()) {
        hit.container = nullptr;
        hit.immediate = true;
    } else if (hit.target != nullptr && hit.target->isBargraph()
        && dynamic_cast<PopupView*>(hit.container) == nullptr) {
        // A bar on a page takes its drag itself: its press is not held back
        // for a scroll of the page. A popup keeps hearing of the touch (its
        // timeout), so there the press waits as any other.
        hit.container = hit.target;
    }
    hit.takesTouch = hit.target != nullptr && hit.target->takesTouchForItself();
    return hit;
}

void PanelTouchHost::abortGesture(int touchId)
{
    // A drag on a bar is never taken as a gesture: the event drops the
    // touch's recognition, and in a popup it delivers the held press at once,
    // so that a fast drag reaches the bar instead of cancelling the touch.
    if (App* app = App::m_pInstance)
        app->postEvent(new MouseEvent(Event::DragStep, EventPoint { 0, 0, touchId }, 0));
}

void PanelTouchHost::deliver(View* target, const MouseEvent& event)
{
    // The views may keep what they are given only for the call.
    MouseEvent copy(event);
    target->handleMouseEvent(&copy);
}

void PanelTouchHost::userActivity(View* container, const MouseEvent& event)
{
    if (auto* pageView = dynamic_cast<PageView*>(container)) {
        MouseEvent copy(event);
        pageView->userActivity(&copy);
    }
}

void PanelTouchHost::startHitDelay(int slot)
{
    timerStart(TouchRouter::c_hitDelayMs, 1, TouchTable::hitDelayTimerId(slot));
}

void PanelTouchHost::stopHitDelay(int slot)
{
    timerStop(TouchTable::hitDelayTimerId(slot));
}

bool PanelTouchHost::takeSleepPending()
{
    return m_power.takeSleepPending();
}

void PanelTouchHost::displaySleep()
{
    m_power.displaySleep();
}

void PanelTouchHost::timerDone(int id)
{
    const int slot = TouchTable::slotOfTimer(id);
    if (slot < 0) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Error, "PanelTouchHost::timerDone: unknown timer %d", id);
        return;
    }
    post(new MouseEvent(Event::HitDelay, EventPoint { 0, 0, slot }, 0));
}

void PanelTouchHost::post(Event* event)
{
    if (m_post) {
        m_post(event);
        return;
    }
    if (App* app = App::m_pInstance) {
        app->postEvent(event);
        return;
    }
    Logger::Instance()->Log(LogCat::Input, LogLevel::Error, "PanelTouchHost::post: no application; event dropped");
    delete event;
}

void PanelTouchHost::sendToTransition(const MouseEvent& event)
{
    // A page curl being dragged follows the finger; the touch goes on as usual.
    if (m_transitions.enabled())
        m_transitions.pointer(event.getType(), event.getPoint().x, event.getPoint().y);
}

void PanelTouchHost::feedGesture(const MouseEvent& event)
{
    if (Gesture* gesture = m_input.gesture())
        gesture->processTouch(event);
}

void PanelTouchHost::resetGesture()
{
    if (Gesture* gesture = m_input.gesture())
        gesture->reset();
}
