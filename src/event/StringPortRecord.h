// What the string and command dispatcher keeps per port: whether the master
// has opened the port's receive gate ("RXON"), the port's string and command
// handlers, and the strings the panel sent while the gate was still shut.
#pragma once

#include "base/GfAlloc.h"
#include "base/GfString.h"

#include <cstdint>
#include <deque>

class VORPNotification;

struct HeldString {
    uint32_t type; // the string's protocol string type
    GfString bytes;
};

struct StringPortRecord {
    explicit StringPortRecord(uint16_t number)
        : port(number)
    {
    }
    int sortKey() const { return port; }

    uint16_t port;
    uint8_t receiveOn = 0;
    VORPNotification* stringHandler = nullptr;
    VORPNotification* commandHandler = nullptr;
    // Oldest first.
    std::deque<HeldString, GfAlloc<HeldString>> held;
    // Dropped from the full queue since the gate was last seen shut.
    uint32_t dropped = 0;
};
