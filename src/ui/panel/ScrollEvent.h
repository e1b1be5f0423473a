// A scroll key pressed (ScrollStart) or released (ScrollStop), with its
// direction: 0 up, 1 down. The panel hands it to the element that takes
// scroll events (Model::acceptsScroll, Model::handleScroll).
#pragma once

#include "event/Event.h"

#include <cstdint>

class ScrollEvent : public Event {
public:
    enum Direction : uint32_t { Up = 0, Down = 1 };

    // Logged on the debug log, as the repeat of a held scroll key replays a
    // copy of the event.
    ScrollEvent(EventType type, uint32_t direction);
    ScrollEvent(const ScrollEvent&) = default;
    ScrollEvent& operator=(const ScrollEvent&) = default;

    uint32_t getDirection() const { return m_direction; }

private:
    uint32_t m_direction;
};
