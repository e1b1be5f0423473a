#include "input/TouchDeadZone.h"

#include <cmath>

void TouchDeadZone::press(const EventPoint& point)
{
    m_press = point;
    m_moved = false;
}

void TouchDeadZone::release()
{
    m_press = { -1, -1, 0 };
    m_moved = false;
}

bool TouchDeadZone::passes(const EventPoint& point)
{
    if (m_moved)
        return true;
    double dx = double(point.x) - m_press.x, dy = double(point.y) - m_press.y;
    if (std::sqrt(dx * dx + dy * dy) <= c_radius)
        return false;
    m_moved = true;
    return true;
}
