// One Linux input event device (a file under /dev/input) read for the device
// wrangler. A device does not post events itself: it turns the kernel's
// events into microcontroller packets and hands them to its sink, so a button
// or a touch screen wired as an event device behaves exactly like its
// microcontroller counterpart.
//
// The device owns its descriptor: closeDev and the destructor close it.
// Paths are system paths and go through the system root.
#pragma once

#include "kv/KvUniqueFd.h"

#include <string>

class InputPacketSink;

class InputDevice {
public:
    // Type codes of the devices (the wrangler's request table).
    enum Type : int {
        ExtButton = 0,
        Touch = 1,
        Light = 2,
        Motion = 3,
        Nfc = 4,
        Ir = 5,
        Accelerometer = 6,
        INotify = 7,
        MultiTouch = 9
    };
    static constexpr int c_readBytes = 1024;

    InputDevice(int type, const std::string& path, InputPacketSink* sink);
    virtual ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // Opens the path for reading and writing; true when the descriptor is valid.
    virtual bool openDev();
    virtual bool closeDev();
    virtual int getFd() const { return m_fd.get(); }
    virtual std::string getDevPath() const { return m_devPath; }
    virtual int getType() const { return m_type; }
    // One read of what the descriptor has; false when the read failed or
    // the device has ended.
    virtual bool readInput() { return false; }

protected:
    InputPacketSink* sink() const { return m_sink; }
    void adoptFd(int fd) { m_fd.reset(fd); }

private:
    KvUniqueFd m_fd;
    InputPacketSink* m_sink;
    std::string m_devPath;
    int m_type;
};
