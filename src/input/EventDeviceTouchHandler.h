// A single-touch screen read as a Linux input event device. Each
// synchronisation report becomes one touch report in the handler's buffer
// (byte 1 the state, 1 touched; bytes 2-3 x, 4-5 y, 6-7 the contact number,
// big-endian), which the calibrated path turns into events.
//
// A device that vanishes or reaches its end (unplugged, a closed FIFO) is
// closed and opened again with a growing pause, so the touch thread neither
// spins nor ends; a stop request wakes every wait at once.
#pragma once

#include "input/CalibratedTouchHandler.h"
#include "input/InputEventRecord.h"
#include "kv/KvUniqueFd.h"

#include <string>
#include <vector>

class EventDeviceTouchHandler : public CalibratedTouchHandler {
public:
    static constexpr int c_reportLength = 8;

    // systemPath goes through the system root ("/dev/input/event0").
    EventDeviceTouchHandler(const char* systemPath, int filterDepth);
    ~EventDeviceTouchHandler() override;

    bool readData() override;
    bool isTouchDown() override { return buffer()[1] == 1; }
    bool isWakeOnly() override { return buffer()[1] == 2; }
    EventPoint extractPosition() override;

    int openAttempts() const { return m_openAttempts.load(); }

private:
    bool reopen();
    void consume(const InputEventRecord& record);

    std::string m_path;
    KvUniqueFd m_device;
    std::vector<uint8_t> m_pending;
    std::atomic<int> m_openAttempts { 0 };
    int32_t m_x = 0;
    int32_t m_y = 0;
    bool m_touched = false;
};
