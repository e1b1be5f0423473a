// A single-touch screen as an input event device: BTN_TOUCH, ABS_X and ABS_Y
// build a touch packet ('T', state, x and y big-endian, 0, 0) that goes to
// the touch path at each synchronisation report. A light touch (pressure 1 to
// 100) is not handed on at the next report.
#pragma once

#include "input/InputDevice.h"
#include "input/InputEventRecord.h"
#include "input/InputPacketSink.h"

#include <array>

class TouchInputDevice : public InputDevice {
public:
    TouchInputDevice(const std::string& path, InputPacketSink* sink);

    bool readInput() override;

private:
    void build();

    std::array<uint8_t, InputPacketSink::c_packetLength> m_packet {};
    std::array<uint8_t, c_readBytes> m_events {};
    // Released at (0, 0) until the screen says otherwise.
    int m_touchState = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
    bool m_reportTouch = true;
};
