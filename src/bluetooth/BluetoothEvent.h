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

    // The master hears a headset button as custom event 790 on port 1 with
    // 1 answered, 2 terminated, 4 redial (0 for anything else).
    static constexpr int c_customEvent = 790;
    static constexpr int c_port = 1;
    static uint32_t customEventValue(uint32_t kind)
    {
        switch (kind) {
        case CallAnswered:
            return 1;
        case CallTerminated:
            return 2;
        case LastNumberRedial:
            return 4;
        default:
            return 0;
        }
    }

    uint32_t getKind() const { return m_kind; }
    const char* getText() const { return m_text.c_str(); }

private:
    uint32_t m_kind;
    GfString m_text;
};
