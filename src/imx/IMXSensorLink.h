// The serial link to the sensor microcontroller as the platform uses it: six
// byte packets, a command letter and five data bytes. The input subsystem's
// sensor handler implements it (IMXPHALServices::createSensorLink); boards
// without the microcontroller have none.
#pragma once

#include <cstdint>

class IMXSensorLink {
public:
    static constexpr int c_packetSize = 6;

    virtual ~IMXSensorLink() = default;

    // True when the packet was written.
    virtual bool sendPacket(const uint8_t packet[c_packetSize]) = 0;
    // Sends the packet and waits for the reply of the same letter; true with
    // the reply copied into the packet.
    virtual bool queryPacket(uint8_t packet[c_packetSize]) = 0;
};
