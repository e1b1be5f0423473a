// The owner of the board's input event devices and their poll loop. It makes
// the devices of a small request table (type code and path), keeps those
// that open, and runs the loop that wakes each device when its descriptor
// has data; the devices then feed their sink (the parser and the touch path
// of the board's input handler), so event devices and the sensor
// microcontroller reach the rest of the system the same way. The USB input
// manager is told which event devices are taken, so its scan leaves them.
//
// A device that hangs up, fails or cannot read (unplugged, a stub) is closed
// and set aside, so it never spins the loop; at each 10 s poll time-out the
// set-aside devices are opened again, so a device plugged back in returns.
//
// Threads: manage runs on the owner's input thread and reads every device
// there. setup, addDevice and stop may come from other threads: the lists
// are changed under m_mutex, and no device is read while it is held.
#pragma once

#include "kv/KvUniqueFd.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class InputDevice;
class InputPacketSink;
class USBInputManager;

class DeviceWrangler {
public:
    static constexpr int c_pollTimeoutMs = 10000;

    struct Request {
        int type;
        std::string path;
    };

    explicit DeviceWrangler(InputPacketSink* sink);
    virtual ~DeviceWrangler();
    DeviceWrangler(const DeviceWrangler&) = delete;
    DeviceWrangler& operator=(const DeviceWrangler&) = delete;

    // Creates, opens and keeps the devices of the table; unknown codes and
    // devices that do not open are dropped. 0.
    int setup(const std::vector<Request>& requests);
    // Keeps an already opened device (the hot-plug watcher); -1 for none.
    int addDevice(std::unique_ptr<InputDevice> device);
    int getTouchFd() const;
    // Marks the event devices kept here in use with the USB manager.
    void registerUsbExceptions(USBInputManager& usb) const;
    // The poll loop: -1 at once without devices, 0 after stop.
    int manage();
    // Ends manage at once (and any later call).
    void stop();
    int deviceCount() const;
    // Poll rounds so far (one per wake-up): a device that spun the loop
    // would drive it up.
    long rounds() const { return m_rounds.load(); }

    // "/dev/input/event12" is 12; -1 when the path does not end in a number.
    static int eventDeviceNumber(const std::string& path);

private:
    void setAside(InputDevice* device, const char* why);
    void reopenSetAside();

    InputPacketSink* m_sink;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<InputDevice>> m_devices;
    std::vector<std::unique_ptr<InputDevice>> m_setAside;
    int m_touchFd = -1;
    KvUniqueFd m_wake;
    // Wakes a poll that does not have a device added since.
    KvUniqueFd m_changed;
    std::atomic<long> m_rounds { 0 };
};
