// What the settings store and the passcode store need from the layers above
// them: the sound manager's device in use, the telnet keeper, the input
// manager's cradle latch and pressure calibration, strings to the master,
// the keyboard popups, the panel's page tracking and the product
// configuration. Those layers link this one, so it owns the interface and
// the program registers an implementation at start-up. Until then, and in
// tests that register none, every operation answers as a panel without those
// services would.
//
// The operations are called from the start-up thread, "EventLoop", the
// command parser, telnet and control-link threads, never with a settings
// lock held.
#pragma once

#include "base/GfString.h"

#include <cstdint>

class DockingStation;
class Event;

class SettingsHost {
public:
    // A plain completion function of a keyboard entry: owner and 8-bit text.
    using KeyboardCallback = void (*)(void* owner, const char* text);

    virtual ~SettingsHost() = default;

    // The registered host, or the neutral one.
    static SettingsHost* get();
    // Not owned; null puts the neutral host back. Returns the previous one.
    static SettingsHost* set(SettingsHost* host);

    // Sound manager: 1 internal, 2 USB headset, 3 Bluetooth headset.
    virtual int currentAudioDevice();
    // Telnet keeper: the serial speed setting changed (levelChanged(0, code)).
    virtual void serialSpeedChanged(uint32_t speedCode);
    // Input manager: the touch controller keeps pressure, resistance and
    // tolerance values that belong in the settings file.
    virtual bool hasPressureCalibration();
    // Input manager: latch and release the docking cradle.
    virtual bool lockCradle();
    virtual bool unlockCradle();
    // A docking station takes the passcode store's new enable flag.
    virtual void setDockingStationEnable(DockingStation* station, bool enable);
    // The application's event queue takes the event (and owns it).
    virtual void postEvent(Event* event);
    // String dispatch: a type-1 string to the routers of the port.
    virtual void sendString(uint16_t port, const GfString& text);
    // Panel: the current page to the master when page tracking is on.
    virtual void sendPageTrackingString();
    // Keyboard router: opens a keyboard popup; false when none opened.
    virtual bool showKeyboard(const GfString& popupName, const GfString& initialText, const char* prompt, void* owner,
        KeyboardCallback onDone, KeyboardCallback onAbort);
    // Setup pages: the private keypad and keyboard of the password prompts.
    virtual GfString privateKeypadPopupName();
    virtual GfString privateKeyboardPopupName();
    // Product configuration: the factory passcode of the protected setup
    // pages, four decimal digits; empty when the panel has none configured.
    virtual GfString factorySetupPasscode();
};
