// An extended event of the Bluetooth manager: the audio gateway's state
// (kind BluetoothEvent) or a call's state (kind CallEvent), as a code with an
// optional text ("CONNECTED", "DISCONNECTED" for a headset's link).
#pragma once

#include "base/GfString.h"
#include "event/ExtendedEvent.h"

class BluetoothEvent : public ExtendedEvent {
public:
    BluetoothEvent(ExtendedEventType kind, uint32_t code, const char* text = nullptr)
        : ExtendedEvent(Event::Extended, kind)
        , m_code(code)
        , m_text(text ? text : "")
    {
    }

    uint32_t getCode() const { return m_code; }
    const GfString& getText() const { return m_text; }

private:
    uint32_t m_code;
    GfString m_text;
};
