// The panel's input manager on the i.MX board: the touch screen and the
// on-screen keyboard of InputManager; the device wrangler with the board's
// hard buttons and the hot-plug watcher, polled on its own thread
// ("DeviceWrangler"); and the USB input manager that finds keyboards, mice
// and touch screens as they are plugged in (a touch screen is its own touch
// handler, beside the board's). The board's own event devices (the touch
// screen, the buttons) are marked in use with the USB manager before its
// scan starts, so the scan leaves them to their readers.
//
// The buttons' packets become events here: 'E' the touch-sensor button with
// its state, 'P' the position switch.
#pragma once

#include "base/NamedThread.h"
#include "input/DeviceWrangler.h"
#include "input/InputManager.h"
#include "input/InputPacketSink.h"
#include "input/USBInputManager.h"

#include <functional>

class HotPlugActions;

class IMXInputManager : public InputManager, public InputPacketSink {
public:
    static constexpr const char* c_buttonDevice = "/dev/input/event1";

    // virtualKeys: the dispatcher whose channels the on-screen keyboard reads.
    explicit IMXInputManager(ChannelDispatcher* virtualKeys);
    ~IMXInputManager() override;

    // The touch thread, then the wrangler's thread and the USB scan.
    void startTouch(CalibratedTouchHandler* handler = nullptr) override;
    USBInputManager& usbInputManager() { return m_usb; }
    // What hot plug makes happen; set before startTouch (none: only logged).
    void setHotPlugActions(HotPlugActions* actions) { m_hotPlug = actions; }

    // Places the calibration page's targets for the screen before a
    // calibration starts; set on boards whose touch screen needs one.
    void setCalibrationPlacer(std::function<void()> place) { m_placeTargets = std::move(place); }
    void startCalibration() override;
    // The board's frames for the microcontroller go to its touch handler,
    // which acts on the LED frame alone: an IR code is logged and goes no
    // further, and an LED frame lights LED 3 while its on time is not 0.
    void transmitIR(uint8_t port, uint8_t channel, uint8_t onTime, uint8_t waitTime) override;
    int controlLED(int id, int onTime, int offTime, int repeat, int state) override;

    bool parse(const uint8_t* packet) override;
    bool processTouchPacket(const uint8_t* packet) override;

private:
    void startDevices();

    USBInputManager m_usb;
    DeviceWrangler m_wrangler;
    HotPlugActions* m_hotPlug = nullptr;
    std::function<void()> m_placeTargets;
    NamedThread m_wranglerThread;
};
