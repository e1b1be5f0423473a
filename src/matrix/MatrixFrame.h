// The sensor microcontroller's wire format. Every frame starts with its
// lead-in byte; there is no escaping, so a reader that loses step discards
// bytes until the next lead-in.
//
//   short:    'U' type p1 p2 p3 p4 p5 sum(type..p5)
//   extended: 'Z' lenHi lenLo payload[len] sum(payload)
//
// Sums are modulo 256 and never include the lead-in or the length bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class MatrixFrame {
public:
    static constexpr uint8_t c_shortLeadIn = 'U';
    static constexpr uint8_t c_extendedLeadIn = 'Z';
    static constexpr size_t c_payloadSize = 6;
    static constexpr size_t c_shortFrameSize = 8;
    // What the program sends at most, and what a received payload may hold.
    static constexpr size_t c_maxSentPayload = 256;
    static constexpr size_t c_maxPayload = 260;

    static uint8_t checksum(const uint8_t* bytes, size_t count);
    static std::array<uint8_t, c_shortFrameSize> shortFrame(const uint8_t payload[c_payloadSize]);
    // Empty when the payload is longer than c_maxSentPayload.
    static std::vector<uint8_t> extendedFrame(const uint8_t* payload, size_t length);
};
