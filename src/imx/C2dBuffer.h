// A pixel buffer over a surface of the 2D blitter. Fills go to the blitter;
// CPU access to the pixels is serialised by the recursive buffer mutex, held
// from lockMemBuf (or a row-number scanLine) to the matching unlockMemBuf, and
// taken directly by the frame buffer and the drawing thread around their
// blits. The pixels are premultiplied by their alpha, as the blitter wants.
//
// The frame buffer builds its drawing, composition and texture buffers as
// C2dBuffers over memory it mapped itself (a definition with flags 1).
#pragma once

#include "graphics/GfBuffer.h"
#include "kv/KvHeld.h"
#include "kv/KvLockPtr.h"
#include "platform/C2dLibrary.h"

struct KvMutex;

class C2dBuffer : public GfBuffer {
public:
    C2dBuffer();
    C2dBuffer(int width, int height);
    // A surface from the caller's definition; width and height describe the
    // buffer.
    C2dBuffer(C2dSurfaceDef def, int width, int height);
    ~C2dBuffer() override;

    using GfBuffer::saveAsJpeg;
    using GfBuffer::scanLine;
    GfRgb* scanLine(int y) override;
    void fill(GfRgb colour) override;
    // Waits for the blitter, then the CRC of a heap copy of the pixels.
    unsigned long calculateCrc32() override;
    GfRgb* lockMemBuf() override;
    void unlockMemBuf() override;
    int saveAsJpeg(const char* path) override;
    void takeBufferMutex() override;
    void giveBufferMutex() override;
    void connect(int width, int height) override;
    void disconnect() override;
    void connect(C2dSurfaceDef def, int width, int height);

    // The handle variable the blitter interface takes.
    void** surface() { return &m_surface; }
    bool hasSurface() const { return m_surface != nullptr; }

    // The colour as a blitter fill stores it: premultiplied by its alpha
    // below 255, a non-zero red kept at least 1, the mark bit kept.
    static GfRgb premultiplied(GfRgb colour);

private:
    void createSurface(C2dSurfaceDef& def, const char* function);
    void destroySurface();
    // No surface, and the fields of a buffer of that size.
    void resetGeometry(int width, int height);
    // The locked pixels as a heap copy (null when none can be had; the
    // caller then reads the surface itself). Under the lock.
    unsigned char* copyPixels(const unsigned char* pixels) const;

    void* m_surface = nullptr;
    GfRgb* m_host = nullptr;
    KvMutexPtr m_bufferMutex;
};

// The pixels held from lockMemBuf to unlockMemBuf for one scope (get() gives
// them, null when the surface could not be locked: the mutex is held even so).
using C2dBufferPixels = KvHeld<&C2dBuffer::lockMemBuf, &C2dBuffer::unlockMemBuf>;
// The buffer mutex alone, around a blit.
using C2dBufferHeld = KvHeld<&C2dBuffer::takeBufferMutex, &C2dBuffer::giveBufferMutex>;
