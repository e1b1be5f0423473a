// One Linux input event as the panel's kernel writes it: 16 bytes, seconds and
// microseconds of 32 bits each, type and code of 16 bits, a signed 32-bit
// value, in the machine's byte order. Decoded from bytes, so a 64-bit host
// reads the panel's format unchanged.
#pragma once

#include <cstdint>
#include <cstring>

struct InputEventRecord {
    static constexpr size_t c_size = 16;

    enum : uint16_t { EvSyn = 0, EvKey = 1, EvRel = 2, EvAbs = 3, EvLed = 17 };
    enum : uint16_t { SynReport = 0, AbsX = 0, AbsY = 1, AbsMtPositionX = 0x35, AbsMtPositionY = 0x36,
                      BtnTouch = 0x14a, BtnLeft = 0x110 };

    uint32_t seconds = 0;
    uint32_t microseconds = 0;
    uint16_t type = 0;
    uint16_t code = 0;
    int32_t value = 0;

    static InputEventRecord decode(const uint8_t* bytes)
    {
        InputEventRecord r;
        std::memcpy(&r.seconds, bytes, 4);
        std::memcpy(&r.microseconds, bytes + 4, 4);
        std::memcpy(&r.type, bytes + 8, 2);
        std::memcpy(&r.code, bytes + 10, 2);
        std::memcpy(&r.value, bytes + 12, 4);
        return r;
    }
    void encode(uint8_t* bytes) const
    {
        std::memcpy(bytes, &seconds, 4);
        std::memcpy(bytes + 4, &microseconds, 4);
        std::memcpy(bytes + 8, &type, 2);
        std::memcpy(bytes + 10, &code, 2);
        std::memcpy(bytes + 12, &value, 4);
    }
};
