/*
 * Reports key and button events of a display's root window one at a time, with a time limit. The
 * constructor selects the events and syncs; from then on they queue up on the connection until
 * next takes them. next empties Xlib's queue before it sleeps on the socket, and asks the server
 * for the keysym of each key event as it takes it.
 */
#include "XInputWatch.h"

#include <X11/Xlib.h>

#include <chrono>
#include <poll.h>

namespace {

// From the server, not the client's cache: the mapping may have changed
// just before the event.
unsigned long keysymOf(Display* display, unsigned keycode)
{
    int perCode = 0;
    KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(keycode), 1, &perCode);
    // The value is copied out before the list is freed.
    const unsigned long sym = syms != nullptr && perCode > 0 ? syms[0] : NoSymbol;
    if (syms != nullptr)
        XFree(syms);
    return sym;
}

} // namespace

XInputWatch::XInputWatch(const std::string& display)
{
    m_display = XOpenDisplay(display.c_str());
    if (m_display == nullptr)
        return;
    // X lets one client at a time select button presses on a window, so no other client may hold
    // them on this root.
    XSelectInput(
        m_display, DefaultRootWindow(m_display), KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask);
    // The server has the selection once it answers.
    XSync(m_display, False);
}

XInputWatch::~XInputWatch()
{
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

bool XInputWatch::next(Input& input, int ms)
{
    if (m_display == nullptr)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // The queue comes before the deadline and the poll: events Xlib has already read no longer
        // show on the socket, and with ms at 0 a waiting event is still returned.
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            switch (event.type) {
            case KeyPress:
            case KeyRelease:
                input.kind = event.type == KeyPress ? Kind::KeyDown : Kind::KeyUp;
                input.keysym = keysymOf(m_display, event.xkey.keycode);
                input.x = event.xkey.x_root;
                input.y = event.xkey.y_root;
                return true;
            case ButtonPress:
            case ButtonRelease:
                input.kind = event.type == ButtonPress ? Kind::ButtonDown : Kind::ButtonUp;
                input.button = event.xbutton.button;
                input.x = event.xbutton.x_root;
                input.y = event.xbutton.y_root;
                return true;
            default:
                // Goes on with the inner while, past events such as MappingNotify that arrive
                // without being selected.
                continue;
            }
        }
        // Cut to whole milliseconds, so less than 1 ms counts as over. The test below also keeps a
        // negative timeout, which means no limit, away from poll.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p { ConnectionNumber(m_display), POLLIN, 0 };
        ::poll(&p, 1, int(left.count()));
    }
}
