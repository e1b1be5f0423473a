// The media manager stopped the video stream of a visual state, with or
// without a snapshot of its last frame. The element the state belongs to is
// borrowed: elements live as long as the project.
#pragma once

#include "event/AddressElement.h"
#include "event/Event.h"

class SnapshotEvent : public Event {
public:
    SnapshotEvent(EventType type, uint32_t state, uint8_t snapshot, AddressElement* element = nullptr)
        : Event(type)
        , m_state(state)
        , m_snapshot(snapshot)
        , m_element(element)
    {
    }

    // The state's number within its element.
    uint32_t getState() const { return m_state; }
    // 0 when the media manager reported a snapshot failure.
    uint8_t getSnapshot() const { return m_snapshot; }
    // The element whose state it is; null when the poster did not say.
    AddressElement* getElement() const { return m_element; }

private:
    uint32_t m_state;
    uint8_t m_snapshot;
    AddressElement* m_element;
};
