// A headset's call button, posted from the Bluetooth dispatcher thread to the
// event loop, where the setup pages forward it to the master.
#pragma once

#include "base/GfString.h"
#include "event/ExtendedEvent.h"

class BluetoothEvent : public ExtendedEvent {
public:
    enum Kind : uint32_t { CallAnswered = 0x1, CallTerminated = 0x2, LastNumberRedial = 0x10 };

    BluetoothEvent(uint32_t kind, const char* text)
        : ExtendedEvent(Event::Extended, ExtendedEvent::BluetoothEvent)
        , m_kind(kind)
        , m_text(text ? text : "")
    {
    }

    uint32_t getKind() const { return m_kind; }
    const char* getText() const { return m_text.c_str(); }

private:
    uint32_t m_kind;
    GfString m_text;
};
