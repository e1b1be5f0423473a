// The reader of a hot-plugged USB mouse: relative motion and the wheel move
// the shared pointer, the left, right and middle buttons press and release
// it. Each relative value moves the pointer once, as one move event; a
// press of a button already down is dropped, a release always posts. The
// destructor (the device went away) posts a last release with the buttons
// still held.
#pragma once

#include "input/InputEventRecord.h"
#include "input/MouseHandler.h"
#include "input/TouchDeviceWait.h"

class USBMouseHandler : public MouseHandler {
public:
    static constexpr int c_bufferBytes = 64 * static_cast<int>(InputEventRecord::c_size);

    USBMouseHandler();
    ~USBMouseHandler() override;

    // false ends the reader (read error, end of data, short read, stop).
    bool readData() override;
    bool processData() override;

    int deviceNumber() const { return m_deviceNumber; }
    void setDeviceNumber(int number) { m_deviceNumber = number; }
    uint32_t buttons() const { return static_cast<uint32_t>(m_buttons); }
    void stop() { m_wait.stop(); }

private:
    int m_buttons = 0;
    ssize_t m_bytesRead = 0;
    int m_deviceNumber = -1;
    TouchDeviceWait m_wait;
};
