// Where the input event devices hand what they read: the packets the sensor
// microcontroller would send. Button and position packets ('E', 'P') go to
// the parser's short-packet entry, touch packets ('T') to the touch path.
// Every packet is 8 bytes: the type letter, five parameters, two more bytes
// (the touch packet's contact number is big-endian in bytes 6 and 7).
#pragma once

#include <cstdint>

class InputPacketSink {
public:
    static constexpr int c_packetLength = 8;

    virtual ~InputPacketSink() = default;
    virtual bool parse(const uint8_t* packet) = 0;
    virtual bool processTouchPacket(const uint8_t* packet) = 0;
};
