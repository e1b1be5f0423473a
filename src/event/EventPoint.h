// A point of a pointer or touch event: screen coordinates and a third value
// (the touch or contact number, or what drag and hit-delay events copy from
// the point they stand for).
#pragma once

#include <cstdint>

struct EventPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    bool operator==(const EventPoint&) const = default;
};
