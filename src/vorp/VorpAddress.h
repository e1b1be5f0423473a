// The address triple of a Vorp message header, big-endian on the wire in the
// order system, device, port.
#pragma once

#include <cstdint>

struct VorpAddress {
    uint16_t system = 0;
    uint16_t device = 0;
    uint16_t port = 0;

    bool operator==(const VorpAddress&) const = default;
};
