// One Linux input event as this machine's kernel writes it. The panel's
// 32-bit kernel writes 16 bytes (seconds and microseconds of 32 bits); a
// 64-bit host writes 24 (64-bit time fields). The record follows the
// machine's own struct input_event, so the reader and mtdev, which reads the
// same struct, agree on every host. Decoded from bytes: no alignment is
// assumed of a read buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <linux/input.h>

struct InputEventRecord {
    static constexpr size_t c_size = sizeof(input_event);

    enum : uint16_t { EvSyn = 0, EvKey = 1, EvRel = 2, EvAbs = 3, EvLed = 17 };
    enum : uint16_t {
        SynReport = 0,
        SynMtReport = 2,
        AbsX = 0,
        AbsY = 1,
        AbsPressure = 24,
        AbsMtSlot = 0x2f,
        AbsMtTouchMajor = 0x30,
        AbsMtPositionX = 0x35,
        AbsMtPositionY = 0x36,
        AbsMtTrackingId = 0x39,
        BtnTouch = 0x14a,
        BtnLeft = 0x110
    };

    int64_t seconds = 0;
    int64_t microseconds = 0;
    uint16_t type = 0;
    uint16_t code = 0;
    int32_t value = 0;

    static InputEventRecord fromEvent(const input_event& ev)
    {
        return { static_cast<int64_t>(ev.input_event_sec), static_cast<int64_t>(ev.input_event_usec), ev.type, ev.code,
            ev.value };
    }
    input_event toEvent() const
    {
        input_event ev {};
        ev.input_event_sec = static_cast<decltype(ev.input_event_sec)>(seconds);
        ev.input_event_usec = static_cast<decltype(ev.input_event_usec)>(microseconds);
        ev.type = type;
        ev.code = code;
        ev.value = value;
        return ev;
    }
    static InputEventRecord decode(const uint8_t* bytes)
    {
        input_event ev;
        std::memcpy(&ev, bytes, c_size);
        return fromEvent(ev);
    }
    void encode(uint8_t* bytes) const
    {
        input_event ev = toEvent();
        std::memcpy(bytes, &ev, c_size);
    }
};
