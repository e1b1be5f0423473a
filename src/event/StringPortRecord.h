// What the string and command dispatcher keeps per port: whether the master
// has opened the port's receive gate ("RXON") and the port's string and
// command handlers.
#pragma once

#include <cstdint>

class VORPNotification;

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
};
