// The reader of a hot-plugged USB keyboard (a Linux input event device): key
// events become keyboard events through KeyboardHandler, and after every key
// event the keyboard's lock LEDs are rewritten from the handler's LED state.
// Auto-repeat (value 2) counts as another press.
//
// Its thread (the USB input manager's, named after the device path) calls
// readData until it fails; an unplug, a hang-up or a stop request ends it.
#pragma once

#include "input/InputEventRecord.h"
#include "input/KeyboardHandler.h"
#include "input/TouchDeviceWait.h"

#include <array>

class USBKeyboardHandler : public KeyboardHandler {
public:
    static constexpr size_t c_bufferBytes = 64 * InputEventRecord::c_size;

    USBKeyboardHandler();
    ~USBKeyboardHandler() override;

    // Waits for the device, reads what it has and hands it on; false ends
    // the reader (read error, end of data, short read, stop).
    bool readData() override;
    bool processData() override;
    // LED bits 1 Scroll Lock, 2 Num Lock, 4 Caps Lock, written as three LED
    // events (Caps, Scroll, Num).
    void setLeds(int ledBits) override;

    int deviceNumber() const { return m_deviceNumber; }
    void setDeviceNumber(int number) { m_deviceNumber = number; }
    // Wakes a waiting readData, which then ends the reader.
    void stop() { m_wait.stop(); }

private:
    std::array<uint8_t, c_bufferBytes> m_events {};
    ssize_t m_bytesRead = 0;
    int m_deviceNumber = -1;
    TouchDeviceWait m_wait;
};
