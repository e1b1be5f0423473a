// Input: the readers of the panel's input devices and the manager that owns
// the touch reader.
//
// An InputHandler owns one device descriptor and a read buffer; a thread
// owned by someone else (the input manager's "PanelTouchThread", the USB
// handler threads) calls readData again and again, the handler interprets what
// it read (processData) and posts the events it makes to the application's
// queue unless input is disabled. CalibratedTouchHandler turns raw touch
// points into screen points (calibration, clamping to the screen, rotation,
// smoothing) and press, move and release events; InputManager runs it and
// reports touches to the master and to a socket-touch client.
//
// Threads: the touch thread alone reads a handler and posts its events;
// enableInput/disableInput are single atomic flags; events cross threads only
// through App::postEvent. No lock of this folder is held while calling out.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/types.h>

class Event;

class InputHandler {
public:
    // size below 1: no buffer; the size is kept as given.
    explicit InputHandler(int bufferSize);
    virtual ~InputHandler();
    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;

    // One read step: true asks to be called again, false reports that the
    // device failed.
    virtual bool readData() = 0;
    virtual void enableInput() { m_disabled.store(false); }
    virtual void disableInput() { m_disabled.store(true); }
    virtual bool isDisabled() { return m_disabled.load(); }
    // Opens a plain input device for reading and writing; an earlier
    // descriptor is not closed.
    virtual bool openDevice(const char* path);
    virtual bool homePointer() { return true; }
    // Called once before a reading loop starts.
    virtual void startInput() { }
    // Opens and configures a raw serial line; the caller keeps the descriptor
    // (negative on failure).
    virtual int openSerial(const char* path, uint32_t flagsA, uint32_t flagsB);
    virtual bool processData() = 0;
    // Takes ownership; destroys the event when input is disabled.
    virtual void postEvent(Event* event);
    // Blocking read of up to count bytes: stops at end of data; a failing
    // read's result is returned unchanged.
    virtual ssize_t readn(int fd, void* buffer, size_t count);
    // Blocking write of count bytes; a write of 0 or less ends the call with
    // that value.
    virtual ssize_t writen(int fd, const void* buffer, size_t count);

    int getDeviceFd() const { return m_deviceFd; }
    bool isOpened() const { return m_opened; }

protected:
    uint8_t* buffer() { return m_buffer.get(); }
    const uint8_t* buffer() const { return m_buffer.get(); }
    // Closes the device descriptor (before a reopen).
    void closeDevice();

private:
    std::unique_ptr<uint8_t[]> m_buffer;
    int m_bufferSize;
    int m_deviceFd = -1;
    std::atomic<bool> m_disabled { false };
    bool m_opened = false;
};
