// The viewer's touch routing: for each of ten fingers, whether the touch
// belongs to a button inside a shown subpage or to the layout thread's
// scrolling and reordering. A press on a button is held back until it is
// clear that the finger is not dragging: the first move drops it.
#include "core/App.h"
#include "event/MouseEvent.h"
#include "ui/subpages/SubpageGroup.h"
#include "ui/subpages/SubpageLayoutThread.h"
#include "ui/subpages/SubpageViewerButton.h"
#include "ui/views/SubpageView.h"

namespace {

bool isPress(uint32_t type)
{
    return type == Event::TouchPress || type == Event::MousePress;
}

bool isRelease(uint32_t type)
{
    return type == Event::TouchRelease || type == Event::MouseRelease;
}

bool isMove(uint32_t type)
{
    return type == Event::TouchMove || type == Event::MouseMove;
}

} // namespace

void SubpageViewerButton::deliver(View* view, const MouseEvent& event)
{
    MouseEvent copy(event);
    view->handleMouseEvent(&copy);
}

bool SubpageViewerButton::isDragWidgetHeld() const
{
    for (const Finger& finger : m_fingers) {
        if (finger.button && (finger.button->isBargraph() || finger.button->isAnnotation()))
            return true;
    }
    return false;
}

void SubpageViewerButton::postTouch(const MouseEvent& event, SubpageView* pressed)
{
    if (m_layoutThread && m_registered.load())
        m_layoutThread->postTouchEvent(this, event, pressed);
}

void SubpageViewerButton::handleTouch(MouseEvent* event)
{
    const EventPoint& point = event->getPoint();
    // A touch id outside the ten slots, negative ones too, is not ours.
    if (!m_group || point.z < 0 || point.z >= c_touchSlots)
        return;
    const uint32_t type = event->getType();
    const GfRect rect = getRect();
    const MouseEvent screen(static_cast<Event::EventType>(type),
        EventPoint { point.x + rect.left, point.y + rect.top, point.z }, event->getButtons(), event->getSource());
    const GfPoint at { screen.getPoint().x, screen.getPoint().y };
    Finger& finger = m_fingers[static_cast<std::size_t>(point.z)];
    const bool pushOnRelease = m_executePushOnRelease.load();

    if (finger.captured) {
        if (finger.button)
            deliver(finger.button, screen);
        if (isRelease(type))
            finger = Finger {};
        return;
    }
    if (isPress(type)) {
        if (finger.down) {
            // The press again: the touch routing hands a held press over
            // when its hit delay ends or the finger moves.
            if (finger.button && !pushOnRelease)
                deliver(finger.button, screen);
            if (!isDragWidgetHeld())
                postTouch(screen, finger.subpage);
            finger.heldBack = false;
            return;
        }
        finger.down = true;
        finger.button = nullptr;
        finger.subpage = nullptr;
        if (m_layoutThread && m_layoutThread->isMoving(this)) {
            // A touch during a flick or drag catches the row; it presses
            // no button.
            postTouch(screen, nullptr);
            return;
        }
        const auto shown = static_cast<int32_t>(m_group->getOnScreenCount());
        int32_t index = m_group->getFirstOnScreen();
        for (int32_t walked = 0; index >= 0 && walked < shown; ++walked) {
            if (SubpageView* view = m_group->getSubpageView(index, false)) {
                if (View* button = view->findButtonAt(at)) {
                    finger.button = button;
                    finger.subpage = view;
                    break;
                }
                if (!finger.subpage && view->hitTest(at))
                    finger.subpage = view;
            }
            index = m_group->getNextOnScreen(index + 1);
        }
        if (!finger.button) {
            if (!isDragWidgetHeld())
                postTouch(screen, finger.subpage);
            if (App* app = App::m_pInstance)
                app->postEvent(new MouseEvent(Event::DragStep, EventPoint { 0, 0, point.z }, 0));
        } else if (finger.button->isSubpageViewer()) {
            finger.captured = true;
            deliver(finger.button, screen);
        } else {
            finger.heldBack = true;
        }
        return;
    }
    if (isRelease(type)) {
        if (finger.button && finger.down) {
            if (pushOnRelease) {
                const auto press = type == Event::TouchRelease ? Event::TouchPress : Event::MousePress;
                deliver(finger.button, MouseEvent(press, screen.getPoint(), 1, screen.getSource()));
            }
            deliver(finger.button, screen);
        }
        if (!isDragWidgetHeld())
            postTouch(screen, finger.subpage);
        finger = Finger {};
        return;
    }
    if (!isMove(type))
        return;
    if (finger.heldBack) {
        finger.button = nullptr;
        finger.heldBack = false;
        if (pushOnRelease && !isDragWidgetHeld())
            postTouch(screen, finger.subpage);
        return;
    }
    if (pushOnRelease) {
        finger.button = nullptr;
        if (!isDragWidgetHeld())
            postTouch(screen, finger.subpage);
    } else if (finger.button && finger.down) {
        deliver(finger.button, screen);
        if (!isDragWidgetHeld())
            postTouch(screen, finger.subpage);
    } else if (!isDragWidgetHeld()) {
        postTouch(screen, finger.subpage);
    }
}
