// The reader of a hot-plugged USB touch screen (absolute axes): each input
// event is one pass of the calibrated touch pipeline with the latched
// values: ABS_X and ABS_Y latch the point, BTN_TOUCH, BTN_LEFT and the two
// stylus buttons the contact. It is the USB input manager's touch handler,
// read on the manager's touch thread; unplugged, the thread ends, and the
// manager's next scan frees the device number, so the screen plugged back in
// is found anew.
#pragma once

#include "input/CalibratedTouchHandler.h"
#include "input/InputEventRecord.h"
#include "kv/KvUniqueFd.h"

#include <atomic>
#include <string>

class USBTouchHandler : public CalibratedTouchHandler {
public:
    // systemPath goes through the system root.
    explicit USBTouchHandler(const std::string& systemPath);
    ~USBTouchHandler() override;

    bool open();
    bool readData() override;
    bool isTouchDown() override;
    bool isWakeOnly() override { return false; }
    EventPoint extractPosition() override;

    void touchThreadExited() override { m_threadEnded.store(true); }
    bool threadEnded() const { return m_threadEnded.load(); }

    int deviceNumber() const { return m_deviceNumber; }
    void setDeviceNumber(int number) { m_deviceNumber = number; }

private:
    std::string m_path;
    KvUniqueFd m_device;
    int32_t m_x = 0;
    int32_t m_y = 0;
    bool m_touch = false;
    bool m_button1 = false;
    bool m_button2 = false;
    int m_deviceNumber = -1;
    std::atomic<bool> m_threadEnded { false };
};
