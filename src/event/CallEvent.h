// The state of a call for the rest of the panel (the Bluetooth headset, the
// SIP side): the call audio posts 4 when its audio starts and 2 when its
// streams end; the panel commands post 0x10 (incoming call) and 0x20
// (outgoing call) with the caller's text; the SIP user agent posts 0x10 with
// the caller's display name and 0x40 with each progress word, both with the
// call's line.
#pragma once

#include "base/GfString.h"
#include "event/ExtendedEvent.h"

#include <cstdint>

class CallEvent : public ExtendedEvent {
public:
    static constexpr uint32_t c_audioStarted = 4;
    static constexpr uint32_t c_streamsEnding = 2;
    static constexpr uint32_t c_incomingCall = 0x10;
    static constexpr uint32_t c_outgoingCall = 0x20;
    static constexpr uint32_t c_callProgress = 0x40;

    CallEvent(uint32_t state, GfString text, uint32_t value)
        : ExtendedEvent(Event::Extended, ExtendedEvent::CallEvent)
        , m_state(state)
        , m_text(std::move(text))
        , m_value(value)
    {
    }

    uint32_t getState() const { return m_state; }
    const GfString& getText() const { return m_text; }
    uint32_t getValue() const { return m_value; }

private:
    uint32_t m_state;
    GfString m_text;
    uint32_t m_value;
};
