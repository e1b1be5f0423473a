// The panel's input manager on the i.MX board: the touch screen and the
// on-screen keyboard of InputManager, and the USB input manager that finds
// keyboards and mice as they are plugged in. The board's own event devices
// (the touch screen) are marked in use with the USB manager before its scan
// starts, so the scan leaves them to their readers.
#pragma once

#include "input/InputManager.h"
#include "input/USBInputManager.h"

#include <string>

class IMXInputManager : public InputManager {
public:
    IMXInputManager();
    ~IMXInputManager() override;

    // The touch thread, then the USB scan.
    void startTouch(CalibratedTouchHandler* handler = nullptr) override;
    USBInputManager& usbInputManager() { return m_usb; }

    // The number of an event device path ("/dev/input/event12" is 12); -1
    // when the path does not end in a number.
    static int eventDeviceNumber(const std::string& path);

private:
    USBInputManager m_usb;
};
