// The panel was flipped up (raised) or lowered; id as the sensor link reports
// it, 0 from the telnet command that overrides the position.
#pragma once

#include "event/Event.h"

class PositionEvent : public Event {
public:
    PositionEvent(EventType type, uint8_t id, uint8_t flippedUp)
        : Event(type)
        , m_flippedUp(flippedUp)
        , m_id(id)
    {
    }

    // 1: raised, 0: lowered.
    uint8_t getFlippedUp() const { return m_flippedUp; }
    uint8_t getId() const { return m_id; }

private:
    uint8_t m_flippedUp;
    uint8_t m_id;
};
