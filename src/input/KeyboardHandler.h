// The base of every source of key strokes (USB keyboards, the web-control
// client, the on-screen and send-command keyboards). Key strokes arrive as
// Linux key codes with a press flag; the handler keeps the modifier set,
// picks the keymap table the modifiers select, looks up the ASCII value,
// lets the event pass the lock keys, the keypad translation, the held-key set
// and the Ctrl+Alt+digit hot keys, and posts a KeyboardEvent.
//
// Key code and ASCII translate through the Linux console's keymap, which the
// keyboard layout loads; the built-in US table serves while no console is
// open. Under a system root the console is the root's own "/dev/tty0" (a test
// or the demo never has one), so the host's console is never switched.
//
// Key codes and characters are never logged: a log at debug level would be a
// record of what was typed (passwords included).
#pragma once

#include "input/InputHandler.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>

class KeyboardEvent;

class KeyboardHandler : public InputHandler {
public:
    enum : uint8_t {
        LeftCtrl = 0x01,
        LeftShift = 0x02,
        LeftAlt = 0x04,
        RightCtrl = 0x10,
        RightShift = 0x20,
        RightAlt = 0x40,
        CapsLock = 0x80
    };
    static constexpr uint8_t c_shiftBits = 0x22;
    static constexpr uint8_t c_ctrlBits = 0x11;
    static constexpr uint8_t c_altBits = 0x44;
    static constexpr uint8_t c_noAscii = 255;

    // bufferSize: the input buffer of handlers that play stored keys.
    explicit KeyboardHandler(int bufferSize = 0);
    ~KeyboardHandler() override;

    // Opens the device and puts it, or else the console "/dev/tty0", into
    // medium-raw mode; true when a console now serves the keymap queries.
    // The device stays open and readable whatever the result.
    bool openDevice(const char* path) override;

    // 1 when an event was posted, 0 for key code 0. With alwaysClear a
    // modifier release clears its bit, without it the release toggles it.
    int processKeycode(int keyCode, bool press, bool alwaysClear);
    // The key code of a character under the current Shift and Caps Lock.
    virtual int getKeycode(int ascii);
    // May rewrite the event's key code and meta byte before it is posted.
    virtual void handleKeyEvent(KeyboardEvent& event);
    virtual void setLeds(int /*ledBits*/) { }

    int getKeycodeFromTable(uint8_t ascii, int table) const;
    uint8_t getAsciiFromTable(int keyCode, int table) const;
    static uint8_t shiftedAscii(uint8_t ascii);

    uint8_t metaBits() const { return m_metaBits; }
    int ledBits() const { return m_ledBits; }
    // Ctrl+Alt+0 (0) and Ctrl+Alt+1 to 4, run once every key is released; by
    // default the platform's input manager's mouse and keyboard modes (1, 0)
    // or (2, n).
    void setHotkeyAction(std::function<void(int)> action) { m_hotkeyAction = std::move(action); }

private:
    int tableFor(uint8_t plainAscii) const;
    // The console keymap entry of a key, or -1 when it cannot be read.
    static int consoleEntry(int fd, int keyCode, int table);

    // Shared by every keyboard handler: written by openDevice and the
    // destructor, read by the lookups.
    static std::atomic<int> m_sfd;
    static constexpr int m_fdTerminal = 0;

    uint8_t m_metaBits = 0;
    int m_ledBits = 0;
    int m_pendingHotkey = -1;
    std::set<int> m_pressedKeys;
    std::function<void(int)> m_hotkeyAction;
};
