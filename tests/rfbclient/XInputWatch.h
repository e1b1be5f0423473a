// A small X client of a test's display that watches the keys and buttons the
// root window gets. Unlike xev it is listening when its constructor returns
// (the selection is synced with the server), so a test needs no retries
// until it starts, and a key it never sees was never pressed. Keysyms are
// read from the server's mapping when the event arrives: a VNC server maps a
// keysym it lacks to a spare keycode just before the press.
#pragma once

#include <string>

struct _XDisplay;

class XInputWatch {
public:
    // Named apart from Xlib's macros.
    enum class Kind { KeyDown, KeyUp, ButtonDown, ButtonUp };
    struct Input {
        Kind kind = Kind::KeyDown;
        unsigned long keysym = 0; // keys
        unsigned button = 0; // buttons
        int x = 0, y = 0; // on the root window
    };

    explicit XInputWatch(const std::string& display);
    ~XInputWatch();
    XInputWatch(const XInputWatch&) = delete;
    XInputWatch& operator=(const XInputWatch&) = delete;

    bool ready() const { return m_display != nullptr; }
    // The next key or button, waiting at most ms; false when none came.
    bool next(Input& input, int ms);

private:
    struct _XDisplay* m_display = nullptr;
};
