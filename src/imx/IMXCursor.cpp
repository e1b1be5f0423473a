/*
 * Mouse moves reach handleEvent, which passes the point to moveTo; that swaps the rectangle under
 * the lock and asks for the repaint once the lock is free.
 */
#include "imx/IMXCursor.h"

#include "event/MouseEvent.h"
#include "graphics/GfGraphic.h"

IMXCursor::IMXCursor()
    : IMXCursor(c_height)
{
}

IMXCursor::IMXCursor(int height)
    : m_height(height)
    , m_rect { 0, 0, c_width - 1, height - 1 }
{
    setEventMask(Event::MouseMove);
}

IMXCursor::~IMXCursor() = default;

void IMXCursor::handleEvent(Event* event)
{
    if (event == nullptr || event->getType() != Event::MouseMove)
        return;
    const EventPoint& point = static_cast<MouseEvent*>(event)->getPoint();
    moveTo(point.x, point.y);
}

void IMXCursor::moveTo(int x, int y)
{
    GfRect old;
    GfRect now;
    {
        std::lock_guard lock(m_rectMutex);
        old = m_rect;
        // Edges are inclusive: 16 columns placed at x = 100 span 100 to 115.
        m_rect = { x, y, x + m_width - 1, y + m_height - 1 };
        now = m_rect;
    }
    GfGraphic::getInstance()->AddInvalid(old.united(now), false);
}

GfRect IMXCursor::getRect() const
{
    std::lock_guard lock(m_rectMutex);
    return m_rect;
}
