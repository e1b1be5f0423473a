#include "ui/controllers/DragController.h"

#include "event/MouseEvent.h"
#include "event/SnapshotEvent.h"
#include "ui/widgets/Button.h"

namespace {

// The popup moves under the finger, so it follows screen points.
EventPoint onScreen(const Button& button, const MouseEvent& event)
{
    const GfRect rect = button.getRect();
    const EventPoint& p = event.getPoint();
    return { p.x + rect.left, p.y + rect.top, p.z };
}

} // namespace

DragController::DragController(Button* button)
    : m_button(button)
    , m_target(button->getParent() ? button->getParent() : button)
{
}

void DragController::press(MouseEvent* event)
{
    m_dragging.store(true);
    m_target->dragStart(onScreen(*m_button, *event), m_button->getRect());
}

void DragController::move(MouseEvent* event)
{
    m_target->dragMove(onScreen(*m_button, *event));
}

void DragController::release(MouseEvent* event)
{
    m_target->dragEnd(onScreen(*m_button, *event));
    m_dragging.store(false);
}

void DragController::handleSnapshotEvent(SnapshotEvent* event)
{
    if (m_dragging.load())
        m_target->resumeDragStart(event->getSnapshot() != 0);
}
