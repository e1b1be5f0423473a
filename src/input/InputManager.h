// The owner of the touch handler and of the panel-wide input settings. It
// runs the touch handler on "PanelTouchThread", and as an event handler it
// reports touch and pointer events to the master as strings (touch-coordinate
// output, "^TOP") and to a socket-touch client ("^SKT"). Its mask stays 0x1
// (nothing) until one of those is switched on.
//
// Threads: the touch thread reads the handler; event runs on "EventLoop"; the
// panel commands arrive on the command parser's thread. Plain settings are
// atomics; the socket-touch server guards its own client.
#pragma once

#include "core/KeyboardPassThroughMaster.h"
#include "core/MousePassThroughMaster.h"
#include "event/EventHandler.h"
#include "input/CalibratedTouchHandler.h"
#include "input/SocketTouchServer.h"
#include "input/VirtualKeyboardHandler.h"
#include "kv/kvThread.h"
#include "phal/InputManagerHandle.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class ChannelDispatcher;
class StringCommandDispatcher;

class InputManager : public EventHandler, public InputManagerHandle {
public:
    // The input manager behind the platform's handle (PHAL::getInputManager);
    // null for none.
    static InputManager* of(InputManagerHandle* handle) { return static_cast<InputManager*>(handle); }

    static constexpr uint32_t c_touchMask = 0x1CE; // pointer and touch press, release, move
    static constexpr const char* c_touchDevice = "/dev/input/event0";

    // virtualKeys: page buttons on that dispatcher's port-0 channels 500 to
    // 649 type keys (not owned); none without one.
    explicit InputManager(ChannelDispatcher* virtualKeys = nullptr);
    ~InputManager() override;

    // Creates the keyboard and mouse pass-through masters, both disabled; the
    // keyboard's keys without a character go out as the panel key codes of
    // the map (the command language's, handed in by the program; not owned,
    // it outlives the manager). Without one they have no panel codes. Both
    // send their texts to strings (not owned).
    virtual void setupPassThrough(const KeyCodeMapInterface* keyCodes, StringCommandDispatcher* strings);
    // "^MPS": mode bit 4 passes buttons only, bit 8 buttons and moves, else
    // nothing passes to the master.
    virtual void setMouseMode(int mode, int cards);
    int getMouseMode(int* cards = nullptr) const;
    // "^KPS": modes 0 to 2 stop the keyboard pass-through, 4 starts it, others
    // leave it.
    virtual void setKeyboardMode(int mode, int parameter);
    int getKeyboardMode(int* parameter = nullptr) const;
    KeyboardPassThroughMaster* keyboardPassThrough() const { return m_keyboardPassThrough.get(); }
    MousePassThroughMaster* mousePassThrough() const { return m_mousePassThrough.get(); }
    VirtualKeyboardHandler* virtualKeyboard() const { return m_virtualKeyboard.get(); }

    // The touch reader of the board: the calibrated single-touch screen, or
    // the multi-touch screen that reports screen coordinates.
    static CalibratedTouchHandler* createTouchHandler(bool needsCalibration, int filterDepth = 1);

    void event(Event* event) override;

    // Takes ownership.
    void setTouchHandler(CalibratedTouchHandler* handler);
    CalibratedTouchHandler* getTouchHandler() const { return m_touchHandler.get(); }
    int touchHandlerStatus() const { return m_touchHandler ? m_touchHandler->handlerStatus() : 0; }
    bool isCalibrated() { return m_touchHandler && m_touchHandler->isCalibrated(); }
    // The touch handler's calibration pages; nothing without a handler.
    virtual void startCalibration();
    void showCalibrationAdjust();
    // Ends a running calibration without computing one.
    void cancelCalibration();
    void showLostCalibrationWarning();

    // IR out through the sensor microcontroller: the IR port index (9 the
    // 38 kHz emitter, 10 the 455 kHz one, else a user slot), the channel and
    // the on and wait times. A board without one logs and drops it.
    virtual void transmitIR(uint8_t port, uint8_t channel, uint8_t onTime, uint8_t waitTime);
    // An IR receive port (9 or 10) asked to report: nothing to do here.
    virtual int irReceivePort(int port);
    // An LED of the hard buttons; a board without them has nothing to do.
    virtual int controlLED(int id, int onTime, int offTime, int repeat, int state)
    {
        (void)id;
        (void)onTime;
        (void)offTime;
        (void)repeat;
        (void)state;
        return 0;
    }
    // USB hub pass-through to a destination: nothing to do here.
    virtual void setUsbPassThrough(int destination, int hub);

    // Starts "PanelTouchThread" on the handler (null: the own one).
    virtual void startTouch(CalibratedTouchHandler* handler = nullptr);
    // Asks the handler's thread to end and waits for it.
    void stopTouch(CalibratedTouchHandler* handler = nullptr);
    // startInput, then readData until it fails, on the calling thread.
    void runHandler(InputHandler* handler);
    bool touchDriverFailed() const { return m_touchDriverFailed.load(); }
    void clearTouchDriverFailed() { m_touchDriverFailed.store(false); }

    // Serial pass-through of the touch line to the host's line at path.
    bool attachPassThrough(const char* path);
    void detachPassThrough();
    bool isPassThroughAttached() const { return m_passThroughAttached.load(); }

    // The pointer cursor is up while a mouse is attached and it is enabled.
    void addMouse();
    void removeMouse();
    void showCursor(bool show);
    int mouseCount() const { return m_mouseCount.load(); }
    bool cursorEnabled() const { return m_cursorEnabled.load(); }

    // 0 off, 1 presses and releases, 2 moves, 3 all; another value disables.
    void setTopMode(int mode);
    int getTopMode() const { return m_topMode.load(); }
    bool isTopEnabled() const { return m_topEnabled.load(); }

    // The backlight's accumulated time in seconds ("?LMP"): the `lampHours`
    // setting, which holds seconds whatever its name says; a manager that
    // counts the time itself answers its own figure.
    virtual int64_t getLampHours();

    // "^SKT" with a port of 1024 or more, and with 0.
    bool startSocketTouchServer(uint16_t port);
    void stopSocketTouchServer();
    SocketTouchServer& socketTouch() { return m_socketTouch; }

    // Where a TOP string goes (the master, port 1, by default). Whether a
    // system page ("__...") is up the calibration host says.
    void setTopSink(std::function<void(const char*)> sink) { m_topSink = std::move(sink); }
    // Where the cursor is shown and hidden (the graphics engine by default).
    void setCursorControl(std::function<void(bool)> control) { m_cursorControl = std::move(control); }

    void runTouch(CalibratedTouchHandler* handler);

private:
    std::unique_ptr<CalibratedTouchHandler> m_touchHandler;
    std::unique_ptr<VirtualKeyboardHandler> m_virtualKeyboard;
    std::atomic<int> m_topMode { 0 };
    std::atomic<bool> m_topEnabled { false };
    std::atomic<bool> m_touchDriverFailed { false };
    std::atomic<bool> m_cursorEnabled { true };
    std::atomic<int> m_mouseCount { 0 };
    std::atomic<bool> m_passThroughAttached { false };
    std::atomic<int> m_keyboardMode { 1 };
    std::atomic<int> m_keyboardParameter { 0 };
    std::atomic<int> m_mouseMode { 1 };
    std::atomic<int> m_mouseCards { 0 };
    std::unique_ptr<KeyboardPassThroughMaster> m_keyboardPassThrough;
    std::unique_ptr<MousePassThroughMaster> m_mousePassThrough;
    SocketTouchServer m_socketTouch;
    std::function<void(const char*)> m_topSink;
    std::function<void(bool)> m_cursorControl;

    void cursor(bool show);
};
