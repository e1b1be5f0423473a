#include "ui/DragController.h"

#include "event/MouseEvent.h"
#include "event/SnapshotEvent.h"
#include "ui/Button.h"

DragController::DragController(Button* button)
    : m_button(button), m_target(button->getParent() ? button->getParent() : button)
{
}

void DragController::press(MouseEvent* event)
{
    m_dragging.store(true);
    m_target->dragStart(event->getPoint(), m_button->getRect());
}

void DragController::move(MouseEvent* event)
{
    m_target->dragMove(event->getPoint());
}

void DragController::release(MouseEvent* event)
{
    m_target->dragEnd(event->getPoint());
    m_dragging.store(false);
}

void DragController::handleSnapshotEvent(SnapshotEvent* event)
{
    if (m_dragging.load())
        m_target->resumeDragStart(event->getSnapshot() != 0);
}
