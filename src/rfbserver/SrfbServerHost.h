// What the web-control server needs of the panel: the screen its copiers read,
// the input its clients send, the master's notices and the setup page's count.
// Called on the server's threads; an implementation guards its own state.
#pragma once

#include "graphics/GfRect.h"
#include "rfbserver/rfbColorMode.h"

#include <cstddef>
#include <cstdint>
#include <string>

class GraphicUpdateInterface;
class KeyboardEvent;

class SrfbServerHost {
public:
    virtual ~SrfbServerHost() = default;
    virtual void screenSize(int& width, int& height) const = 0;
    // Converts rect of the screen into the same place of dst (the whole screen
    // in mode, dstStride bytes a row), under the drawing engine's lock.
    // False when there is no screen to read.
    virtual bool copyScreen(const GfRect& rect, const rfbColorMode& mode, uint8_t* dst, size_t dstStride) = 0;
    // As SrfbProtoHost gives them.
    virtual void pointerEvent(int type, int x, int y, int buttons) = 0;
    virtual void postKeyEvent(KeyboardEvent* event) = 0;
    // "P7WebControl <address> Start" or "... End", for the master on port 1.
    virtual void notifyMaster(const std::string& text) = 0;
    virtual void connectCount(int count) = 0;
    // Installs the drawing engine's update observer (null clears it); a new
    // observer gets a full-screen redraw.
    virtual void setUpdateObserver(GraphicUpdateInterface* observer) = 0;
};
