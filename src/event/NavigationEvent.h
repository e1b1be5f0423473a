// One navigation step between the focusable models of a page.
#pragma once

#include "event/Event.h"

class NavigationEvent : public Event {
public:
    enum Direction : uint32_t { Select = 0, Left = 1, Right = 2, Down = 3, Up = 4, PageUp = 5, PageDown = 6 };

    NavigationEvent(EventType type, uint32_t direction)
        : Event(type)
        , m_direction(direction)
    {
    }

    uint32_t getDirection() const { return m_direction; }

private:
    uint32_t m_direction;
};
