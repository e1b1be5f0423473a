// A master's blink datagram as the scanner reads it: a whole Vorp frame
// (protocol 2, command 0x0502) whose status bit 0x20 announces extended
// information after the time: a text (skipped), two bytes, the MAC address,
// the host name and the model, each text NUL-terminated. No checksum is
// checked, no read goes past the datagram, and a field that is missing or
// cut short stays "Unknown".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct VorpBlink {
    static constexpr size_t c_minimumSize = 21;
    static constexpr size_t c_maximumSize = 164;
    static constexpr uint8_t c_extendedBit = 0x20;
    static constexpr size_t c_textLimit = 127;

    enum class Result { TooShort, NotABlink, Plain, Extended };

    // Fills the fields of a datagram (mac, host and model "Unknown" where
    // absent).
    static Result parse(const uint8_t* bytes, size_t size, VorpBlink& out);

    uint16_t systemNumber = 0;
    std::string mac = "Unknown";
    std::string host = "Unknown";
    std::string model = "Unknown";
};
