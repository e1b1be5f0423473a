// The level record of a button that drives a level of the master directly:
// which level, the value type and range of what it sends, the absolute target
// or relative step, the ramp times per direction and the auto-repeat period.
// Made by the button on its first level attribute or command; the button's
// level controller reads it. Guarded by the button's model mutex.
#pragma once

#include "base/nVariant.h"

#include <cstdint>

class DirectLevel {
public:
    enum Mode : uint32_t { None = 0, Absolute = 1, Relative = 2 };

    DirectLevel()
    {
        rangeHigh.setUByte(255);
        rangeLow.setUByte(0);
    }
    virtual ~DirectLevel() = default;

    uint16_t code = 0;
    uint16_t port = 1;
    uint32_t valueType = eVariantUByte;
    nVariant rangeHigh;
    nVariant rangeLow;
    int32_t value = 0;
    uint32_t mode = None;
    uint16_t rampUpTime = 200;
    uint16_t rampDownTime = 200;
    uint16_t repeatInterval = 0;
};
