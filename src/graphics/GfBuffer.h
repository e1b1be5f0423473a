// The 32-bit pixel buffer of the graphics engine: width x height GfRgb pixels
// with a row stride, which painters draw into and the frame buffer shows.
// This base keeps its pixels in heap memory (malloc); C2dBuffer keeps them in a
// blitter surface, and GfFrameBuffer describes the screen with these fields.
//
// Pixel access: lockMemBuf returns the pixel memory and must be matched by one
// unlockMemBuf, as must every scanLine(y), whatever it returned (a C2dBuffer
// holds its mutex from the lock on, even when the lock failed). The buffer
// mutex operations are empty here; a C2dBuffer serialises CPU access with them.
#pragma once

#include "graphics/GfRgb.h"
#include "kv/KvHeld.h"

#include <cstdint>

class GfBuffer {
public:
    GfBuffer() = default;
    // Zeroed fields, then connect(width, height).
    GfBuffer(int width, int height);
    virtual ~GfBuffer();
    GfBuffer(const GfBuffer&) = delete;
    GfBuffer& operator=(const GfBuffer&) = delete;

    // Row y of the locked pixel memory, null when there is none.
    virtual GfRgb* scanLine(int y);
    // Row y below base, null for a null base.
    virtual GfRgb* scanLine(GfRgb* base, int y);
    virtual void fill(GfRgb colour);
    // The CRC-32 of stride x height bytes of pixel memory, with the register
    // starting at 0 (zlib's crc32 seeded with 0xFFFFFFFF).
    virtual unsigned long calculateCrc32();
    virtual GfRgb* lockMemBuf();
    virtual void unlockMemBuf();
    // The pixel memory locked for one scope; get() is what lockMemBuf gave.
    using PixelLock = KvHeld<&GfBuffer::lockMemBuf, &GfBuffer::unlockMemBuf>;
    // The pixels as a JPEG file: 0, 1 when the file cannot be opened, else the
    // error number of the failure.
    virtual int saveAsJpeg(const char* path);
    virtual void takeBufferMutex() { }
    virtual void giveBufferMutex() { }
    virtual void connect(int width, int height);
    virtual void disconnect();

    // Writes the given pixel memory, laid out with this buffer's geometry.
    int saveAsJpeg(const char* path, unsigned char* pixels) const;

    int getBytesPerPixel() const { return m_bytesPerPixel; }
    int getStride() const { return m_stride; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // stride x height, the bytes of pixel memory.
    std::size_t byteCount() const;

    // The CRC of a block of pixel memory as calculateCrc32 computes it.
    static unsigned long crc32Of(const void* data, std::size_t length);

protected:
    int m_bytesPerPixel = 0;
    int m_stride = 0;
    int m_width = 0;
    int m_height = 0;
    GfRgb* m_pixels = nullptr;
};
