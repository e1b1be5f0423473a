// The multi-touch screen as a device of the wrangler: MtInputDevice reads it
// through mtdev, and each contact's touch packet ('T', active, x, y, 0, the
// contact number 1 to 3) goes to the touch path.
#pragma once

#include "input/InputDevice.h"
#include "input/MtInputDevice.h"

class MtTouchDevice : public InputDevice {
public:
    MtTouchDevice(const std::string& path, InputPacketSink* sink);
    ~MtTouchDevice() override;

    bool openDev() override;
    bool closeDev() override;
    int getFd() const override { return m_device.getFd(); }
    bool readInput() override;
    MtInputDevice& device() { return m_device; }

private:
    MtInputDevice m_device;
};
