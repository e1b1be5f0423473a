// The radio interface on a serial device node (under the system root): raw
// 8-bit bytes at 115200 baud. A platform without a reset line or battery
// gauge gets no-ops and a constant level.
#pragma once

#include "vorp/VorpZigBeeInterface.h"

#include <string>

class VorpZigBeeTty : public VorpZigBeeInterface {
public:
    explicit VorpZigBeeTty(const std::string& device);
    ~VorpZigBeeTty() override;

    bool isOpen() const { return m_fd >= 0; }

protected:
    void setResetLine(int) override { }
    bool isRxEmpty() override;
    uint8_t readByte() override;
    void writeByte(uint8_t byte) override;
    void flush() override;
    uint16_t getBatteryLevel() override { return 0; }

private:
    int m_fd = -1;
    bool m_havePeek = false;
    uint8_t m_peek = 0;
    std::string m_out;
};
