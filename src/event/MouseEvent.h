// Pointer and touch events: presses, releases and moves of mice and the touch
// screen, the enter and leave notices of views, drag steps (and gesture
// aborts) and expired hit delays. Touch presses carry buttons 1, releases 0.
#pragma once

#include "event/Event.h"
#include "event/EventPoint.h"

class MouseEvent : public Event {
public:
    // source: 0 for touch and for events the panel builds; the mouse handler
    // and some widgets use values of their own.
    MouseEvent(EventType type, const EventPoint& point, uint32_t buttons, uint32_t source = 0)
        : Event(type)
        , m_buttons(buttons)
        , m_source(source)
        , m_point(point)
    {
    }
    MouseEvent(
        EventType type, const EventPoint& point, uint32_t buttons, const EventPoint& secondPoint, uint32_t source = 0)
        : Event(type)
        , m_buttons(buttons)
        , m_source(source)
        , m_point(point)
        , m_secondPoint(secondPoint)
    {
    }

    // Bit 0 is button 1 ... bit 7 button 8.
    uint32_t getButtons() const { return m_buttons; }
    uint32_t getSource() const { return m_source; }
    const EventPoint& getPoint() const { return m_point; }
    const EventPoint& getSecondPoint() const { return m_secondPoint; }

private:
    uint32_t m_buttons;
    uint32_t m_source;
    EventPoint m_point;
    EventPoint m_secondPoint;
};
