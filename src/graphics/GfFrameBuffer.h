// The display interface of the graphics engine: a GfBuffer that describes the
// logical screen (4 bytes per pixel, stride, width, height; no pixels of its
// own) and hands painted rectangles to the glass. The drawing thread paints
// into the buffer that getBuffer lends and then calls copyToScreen for each
// painted rectangle; the page-transition thread shares the screen through the
// frame-buffer mutex and the texture buffers.
//
// The platform creates the one frame buffer (PHAL::resizeFrameBuffer); the
// i.MX frame buffer is the implementation. The defaults here are those of a
// frame buffer without a blitter.
#pragma once

#include "graphics/GfBuffer.h"
#include "graphics/GfRect.h"
#include "phal/FrameBufferHandle.h"

#include <cstdint>

class GfPainter;

// The rectangle of a page-transition message: x, y, then height before width.
struct TextureRect {
    uint16_t x;
    uint16_t y;
    uint16_t height;
    uint16_t width;
};

// What the GPU's EGL image extension tells of a texture: word 0 is the CPU
// address of its memory and word 3 the physical one.
struct EglImageDescription {
    void* words[4];
    void* cpuAddress() const { return words[0]; }
    void* physicalAddress() const { return words[3]; }
};

class GfFrameBuffer : public GfBuffer, public FrameBufferHandle {
public:
    // The frame buffer behind the platform's handle (PHAL::resizeFrameBuffer);
    // null for none.
    static GfFrameBuffer* of(FrameBufferHandle* handle) { return static_cast<GfFrameBuffer*>(handle); }

    GfFrameBuffer() = default;

    // Calls connectScreen with the same arguments.
    void connect(int width, int height) override;
    void disconnect() override = 0;

    virtual void showCursor() { }
    virtual void hideCursor() { }
    virtual void enableCursor(bool) { }
    virtual void displayOff() { }
    // Software copy: every pixel of the rectangle from the source's rows to
    // this buffer's rows, alpha dropped and a marked pixel's alpha folded into
    // its low colour bits (see the .cpp).
    virtual void copyToScreen(const GfRect& rect, const GfBuffer* source);
    virtual GfPainter* getPainter() = 0;
    virtual GfBuffer* getBuffer() = 0;
    // 0 when taken; the default has no mutex and always succeeds.
    virtual int takeFrameBufferMutex(int timeoutMs);
    virtual void giveFrameBufferMutex(bool offsetMoved);
    // Told by the drawing thread when it begins and ends.
    virtual int drawThreadStarted() { return 0; }
    virtual int drawThreadStopped() { return 0; }
    // Told by the drawing thread when a pass leaves nothing more to paint,
    // with the number of effects (slides, fades, drags) still running: once
    // the last copy is on the glass the screen is at rest but for them.
    virtual void drawPassEnded(int effects) { (void)effects; }
    virtual void createTextureBuffer(int index, const EglImageDescription* image) = 0;
    virtual void copyTextureBuffer(int index, const TextureRect* rect) = 0;
    virtual void deleteTextureBuffer(int index) = 0;
    // A frame of a page transition, rows of 32-bit pixels top first, in the
    // display's own orientation (width x height of the device, unrotated),
    // drawn while the transition holds the frame-buffer mutex. Where GL
    // renders off-screen this puts it on the glass; the default drops it.
    virtual void presentTransitionFrame(const uint32_t* pixels, int width, int height)
    {
        (void)pixels;
        (void)width;
        (void)height;
    }
    virtual void connectScreen(int width, int height) = 0;

    // The software copy of one pixel (public for its tests).
    static GfRgb screenPixel(GfRgb pixel);
};
