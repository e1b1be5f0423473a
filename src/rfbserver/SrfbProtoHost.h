// What the protocol of one connection drives: the connection's screen
// copier, the panel's input and the server's settings and activity count.
#pragma once

#include "base/GfString.h"
#include "graphics/GfRect.h"
#include "rfbserver/rfbColorMode.h"

#include <cstdint>

class KeyboardEvent;

class SrfbProtoHost {
public:
    virtual ~SrfbProtoHost() = default;
    virtual GfString password() const = 0;
    virtual GfString desktopName() const = 0;
    virtual void screenSize(int& width, int& height) const = 0;
    // Fills n bytes from a source fit for authentication challenges.
    virtual void randomBytes(uint8_t* out, int n) = 0;

    virtual void copierSetColorMode(const rfbColorMode& mode) = 0;
    // The client's update request: the region it wants, queued at once when
    // the request is not incremental.
    virtual void copierRequest(const GfRect& region, bool incremental) = 0;
    virtual void copierWake() = 0;
    virtual void copierStart() = 0;

    // type: 0x2 press, 0x4 release, 0x8 move; buttons 1 left, 4 middle, 2 right.
    virtual void pointerEvent(int type, int x, int y, int buttons) = 0;
    // A key event of the connection's keyboard handler, with ownership.
    virtual void postKeyEvent(KeyboardEvent* event) = 0;
    virtual void activity() = 0;
};
