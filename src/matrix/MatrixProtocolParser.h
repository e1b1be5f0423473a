// The microcontroller's unsolicited packets as events on the application's
// queue: light, motion, the touch-sensor and external buttons, the dock,
// infrared codes, the position switch and NFC reads; the ping is answered
// here. What it does not take is a reply for a waiting query.
#pragma once

#include <cstddef>
#include <cstdint>

class MatrixInputHandler;

class MatrixProtocolParser {
public:
    static constexpr char cAck = 'A';
    static constexpr char cIr = 'C';
    static constexpr char cButton = 'E';
    static constexpr char cExtButton = 'G';
    static constexpr char cLight = 'L';
    static constexpr char cMotion = 'M';
    static constexpr char cConnect = 'O';
    static constexpr char cTouch = 'T';
    static constexpr char cPing = 'j';
    static constexpr char cPong = 'J';
    static constexpr char cPosition = 'P';

    explicit MatrixProtocolParser(MatrixInputHandler& handler)
        : m_handler(handler)
    {
    }

    // packet: type and p1-p5. True when taken.
    bool parse(const uint8_t* packet);
    // payload[0] is the extended command. True when taken.
    bool parseExtendedData(const uint8_t* payload, size_t length);

    // The light level 0-100 of a raw reading (logarithmic; 500 gives 90).
    static int lightLevel(uint16_t raw);

private:
    void processIR(const uint8_t* packet);
    void processButton(const uint8_t* packet);
    void processExtButton(const uint8_t* packet);
    void processConnect(const uint8_t* packet);
    void processPosition(const uint8_t* packet);
    void processPing(const uint8_t* packet);
    void processNfc(const uint8_t* payload, size_t length);

    MatrixInputHandler& m_handler;
};
