// USB keyboards and mice as they are plugged in. One scan thread
// ("startScanDevicesThread") walks "/dev/input/event0" to "event31" under the
// system root every three seconds, classifies each new device by its name
// (a card swipe reader, "mouse", "keyboard", "trackpad", in that order) and
// else by its capabilities (relative axes: mouse; key 0 or "3": keyboard;
// absolute axes: a touch screen), and starts a reader for it on a thread of
// its own named after the device path. When a reader ends (unplugged,
// failed) its number is freed and the next pass finds the device again; a
// touch screen too, so one plugged back in gets a new reader.
//
// Device numbers that others own (the board's touch screen and buttons) are
// marked in use before the scan starts, so the scan never opens them.
//
// Threads and locks: m_deviceMutex guards the in-use flags, m_listMutex the
// reader lists; neither is held while a reader runs or a device is opened.
// Lock order: m_listMutex, then m_deviceMutex. The destructor stops the scan
// and every reader and waits for their threads.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CalibratedTouchHandler;
class InputHandler;
class USBKeyboardHandler;
class USBMouseHandler;

class USBInputManager {
public:
    static constexpr int c_maxDevices = 32;
    static constexpr int c_scanPauseMs = 3000;
    static constexpr const char* c_devicePrefix = "/dev/input/event";

    enum class Kind { None, Keyboard, Mouse, Touch };

    USBInputManager();
    virtual ~USBInputManager();
    USBInputManager(const USBInputManager&) = delete;
    USBInputManager& operator=(const USBInputManager&) = delete;

    void startScanDevicesThread();
    // One pass over the 32 numbers (the scan thread's step).
    void scanOnce();
    // Numbers outside 0 to 31 name no device: they are never in use and
    // cannot be marked.
    void setDeviceInUse(int number, bool inUse);
    bool deviceInUse(int number) const;

    // By name; None when the name says nothing (or cannot be read).
    static Kind classifyByName(const std::string& name);

    int keyboardCount() const;
    int mouseCount() const;
    int touchCount() const;
    // Called on every new touch screen's reader before it starts (tests give
    // it a screen; the program leaves it to the settings).
    void setTouchSetup(std::function<void(CalibratedTouchHandler&)> setup);

    // Stops the scan and every reader; waits for their threads.
    void stop();

private:
    struct Reader {
        // Guards handler between the reader's end and a stop request.
        std::mutex mutex;
        std::unique_ptr<InputHandler> handler;
        std::thread thread;
        std::atomic<bool> done { false };
        int number = -1;
        Kind kind = Kind::None;
    };

    void scanDevices();
    Kind classify(int fd, int number);
    void assignHandler(Kind kind, const std::string& path, int number);
    void runReader(Reader* reader);
    void reapFinished();
    static void stopReader(Reader& reader);

    mutable std::mutex m_deviceMutex;
    std::array<bool, c_maxDevices> m_deviceInUse {};
    mutable std::mutex m_listMutex;
    std::list<std::unique_ptr<Reader>> m_readers;
    std::function<void(CalibratedTouchHandler&)> m_touchSetup;

    std::mutex m_scanMutex;
    std::condition_variable m_scanWake;
    bool m_stopping = false;
    std::thread m_scanThread;
};
