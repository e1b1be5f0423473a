// The media manager stopped the video stream of a visual state, with or
// without a snapshot of its last frame.
#pragma once

#include "event/Event.h"

class SnapshotEvent : public Event {
public:
    SnapshotEvent(EventType type, uint32_t state, uint8_t snapshot)
        : Event(type), m_state(state), m_snapshot(snapshot)
    {
    }

    uint32_t getState() const { return m_state; }
    // 0 when the media manager reported a snapshot failure.
    uint8_t getSnapshot() const { return m_snapshot; }

private:
    uint32_t m_state;
    uint8_t m_snapshot;
};
