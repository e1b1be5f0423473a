/*
 * Paints a computed test picture on an X server's root window and looks up key names there. Each
 * call opens its own connection by display name and closes it again, so the picture has to be left
 * in the server to outlive the painter. The colours come from a pure function of position and
 * screen size, which lets a test work out any expected pixel without reading the screen.
 */
#include "XDisplay.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

uint32_t XDisplay::patternAt(int x, int y, int w, int h)
{
    // The divisors cannot be zero here: with w below 2, x < w / 2 is already false. The ramps stop
    // just short of full, at w = 640 with 319 * 255 / 320 = 254.
    if (y < h / 2 && x < w / 2)
        return uint32_t((x * 255 / (w / 2)) << 16 | (y * 255 / (h / 2)) << 8 | ((x ^ y) & 0xFF));
    if (y < h / 2)
        return (x / 3) % 3 == 0 ? 0xE01010 : (x / 3) % 3 == 1 ? 0x10E010 : 0x1010E0;
    if (x < w / 2) {
        const bool block = (x % 24) < 7 && (y % 20) < 5;
        return block ? uint32_t(0x400000 + (x / 24) * 0x20 + (y / 20) * 0x2000) : 0xC0C0C0;
    }
    // Unsigned arithmetic wraps in a defined way, so the noise is the same on every run.
    uint32_t seed = uint32_t(x * 7919 + y * 104729);
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
}

bool XDisplay::paint()
{
    Display* d = XOpenDisplay(m_name.c_str());
    if (d == nullptr)
        return false;
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    const int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
    const int depth = DefaultDepth(d, screen);
    // A bytes_per_line of 0 lets Xlib work out the row length from the 32-bit padding; the
    // allocation below relies on that value.
    XImage* image = XCreateImage(
        d, DefaultVisual(d, screen), unsigned(depth), ZPixmap, 0, nullptr, unsigned(w), unsigned(h), 32, 0);
    image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            XPutPixel(image, x, y, patternAt(x, y, w, h));
    const Pixmap pixmap = XCreatePixmap(d, root, unsigned(w), unsigned(h), unsigned(depth));
    const GC gc = XCreateGC(d, pixmap, 0, nullptr);
    XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
    XFreeGC(d, gc);
    // As the background, the picture is redrawn by the server itself on any exposure, with no
    // client left to do it.
    XSetWindowBackgroundPixmap(d, root, pixmap);
    XClearWindow(d, root);
    // An empty cursor: nothing of the pointer in any frame.
    const Pixmap none = XCreatePixmap(d, root, 1, 1, 1);
    XColor black {};
    const Cursor blank = XCreatePixmapCursor(d, none, none, &black, &black, 0, 0);
    XDefineCursor(d, root, blank);
    // Keeps the resources made here on the server after the connection closes.
    XSetCloseDownMode(d, RetainPermanent);
    XSync(d, False);
    // Frees the pixel data as well, which is why that came from malloc.
    XDestroyImage(image);
    XCloseDisplay(d);
    return true;
}

std::string XDisplay::keysymName(int keycode)
{
    Display* display = XOpenDisplay(m_name.c_str());
    if (display == nullptr)
        return {};
    const KeySym sym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0);
    XCloseDisplay(display);
    // Xlib keeps these names in static storage, so the pointer is still good after the display is
    // closed.
    const char* name = sym != NoSymbol ? XKeysymToString(sym) : nullptr;
    return name != nullptr ? name : "";
}
