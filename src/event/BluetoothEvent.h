// An extended event of the Bluetooth manager (kind BluetoothEvent): a button
// of the headset as the audio gateway reports it, as a code with an optional
// text. A call's state is not one of these: it travels as a CallEvent.
#pragma once

#include "base/GfString.h"
#include "event/ExtendedEvent.h"

class BluetoothEvent : public ExtendedEvent {
public:
    // The headset's button presses.
    enum HeadsetCode : uint32_t { CallAnswered = 0x1, CallTerminated = 0x2, LastNumberRedial = 0x10 };
    // The master hears a headset button as custom event 790 on port 1 with
    // 1 answered, 2 terminated, 4 redial (0 for anything else).
    static constexpr int c_customEvent = 790;
    static constexpr int c_port = 1;
    static uint32_t customEventValue(uint32_t code)
    {
        switch (code) {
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
