// USB keyboards, mice and touch screens as they are plugged in. One scan
// thread ("startScanDevicesThread") walks "/dev/input/event0" to "event31"
// under the system root every three seconds, classifies each new device by
// its name (a card swipe reader, "mouse", "keyboard", "trackpad", in that
// order) and else by its capabilities (relative axes: mouse; key 0 or "3":
// keyboard; absolute axes: a touch screen). A keyboard or mouse gets a reader
// on a thread of its own named after the device path; when it ends
// (unplugged, failed) its number is freed and the next pass finds the device
// again. A touch screen becomes this input manager's touch handler, read on
// its touch thread, so the manager's calibration reaches it; once its thread
// has ended (unplugged) the next pass frees its number, and a screen plugged
// back in takes over again.
//
// Device numbers that others own (the board's touch screen and buttons) are
// marked in use before the scan starts, so the scan never opens them.
//
// Threads and locks: m_deviceMutex guards the in-use flags, m_listMutex the
// reader lists; neither is held while a reader runs or a device is opened.
// Lock order: m_listMutex, then m_deviceMutex. The touch handler is replaced
// only by the scan thread. The destructor stops the scan, every reader and
// the touch thread, and waits for their threads.
#pragma once

#include "base/NamedThread.h"
#include "input/InputManager.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>

class InputHandler;
class USBKeyboardHandler;
class USBMouseHandler;

class USBInputManager : public InputManager {
public:
    static constexpr int c_maxDevices = 32;
    static constexpr int c_scanPauseMs = 3000;
    static constexpr const char* c_devicePrefix = "/dev/input/event";

    enum class Kind { None, Keyboard, Mouse, Touch };

    USBInputManager();
    ~USBInputManager() override;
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

    // The running keyboard and mouse readers.
    int keyboardCount() const;
    int mouseReaderCount() const;

    // Stops the scan and every reader; waits for their threads.
    void stop();

private:
    struct Reader {
        // Guards handler between the reader's end and a stop request.
        std::mutex mutex;
        std::unique_ptr<InputHandler> handler;
        NamedThread thread;
        std::atomic<bool> done { false };
        int number = -1;
        Kind kind = Kind::None;
    };

    void scanDevices();
    Kind classify(int fd, int number);
    void assignHandler(Kind kind, const std::string& path, int number);
    void assignTouchHandler(const std::string& path, int number);
    // Frees the number of a touch screen whose thread has ended.
    void reapTouch();
    void runReader(Reader* reader);
    void reapFinished();
    static void stopReader(Reader& reader);

    mutable std::mutex m_deviceMutex;
    std::array<bool, c_maxDevices> m_deviceInUse {};
    mutable std::mutex m_listMutex;
    std::list<std::unique_ptr<Reader>> m_readers;

    std::mutex m_scanMutex;
    std::condition_variable m_scanWake;
    bool m_stopping = false;
    NamedThread m_scanThread;
};
