// Dock and link notices: code 3 from the passcode store, 11 from the
// control-link manager.
#pragma once

#include "event/Event.h"

class DockEvent : public Event {
public:
    static constexpr uint32_t c_passcodeCode = 3;
    static constexpr uint32_t c_controlLinkCode = 11;

    DockEvent(EventType type, uint32_t code, uint32_t value = 0)
        : Event(type)
        , m_code(code)
        , m_value(value)
    {
    }

    uint32_t getCode() const { return m_code; }
    uint32_t getValue() const { return m_value; }

private:
    uint32_t m_code;
    uint32_t m_value;
};
