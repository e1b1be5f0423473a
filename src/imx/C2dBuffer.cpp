/*
 * Keeps a blitter surface together with the geometry of the buffer it backs. Both ways to connect
 * drop the old surface, set the fields and then create the new surface, which brings the blitter's
 * own stride and is filled with opaque black. Pixel access pairs the mutex with the surface lock,
 * while the checksum and the JPEG first wait for the blitter and then prefer to work on a heap
 * copy.
 */
#include "imx/C2dBuffer.h"

#include "base/Logger.h"
#include "imx/C2dInterface.h"
#include "kv/KvMutex.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr GfRgb c_markBit = 0x1; // bit 0 of blue: the painters' per-pixel mark

constexpr GfRgb c_newBufferColour = 0xFF000000; // opaque black

} // namespace

C2dBuffer::C2dBuffer()
    : m_bufferMutex(makeKvMutex())
{
}

C2dBuffer::C2dBuffer(int width, int height)
    : m_bufferMutex(makeKvMutex())
{
    C2dBuffer::connect(width, height);
}

C2dBuffer::C2dBuffer(C2dSurfaceDef def, int width, int height)
    : m_bufferMutex(makeKvMutex())
{
    connect(def, width, height);
}

C2dBuffer::~C2dBuffer()
{
    C2dBuffer::disconnect();
}

GfRgb C2dBuffer::premultiplied(GfRgb colour)
{
    const uint32_t a = colour >> 24;
    // The shortcut keeps opaque colours exact, since 255 * 255 >> 8 is 254. Below that, 0x80FF0003
    // becomes 0x807F0001: red 255 turns into 127, and blue 3 scales to 1, loses bit 0 and gets the
    // original's mark back.
    if (a == 0xFF)
        return colour;
    const uint32_t red = (colour >> 16) & 0xFF;
    uint32_t r = (red * a) >> 8;
    if (red != 0 && r == 0)
        r = 1;
    const uint32_t g = (((colour >> 8) & 0xFF) * a) >> 8;
    const uint32_t b = ((((colour & 0xFF) * a) >> 8) & ~c_markBit) | (colour & c_markBit);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

void C2dBuffer::createSurface(C2dSurfaceDef& def, const char* function)
{
    if (C2dInterface::getInstance()->createSurface(&m_surface, &def) == C2D_STATUS_OK) {
        m_stride = static_cast<int>(def.stride);
        // Needs the new handle and the size, so resetGeometry must have run before.
        fill(c_newBufferColour);
        return;
    }
    Logger::Instance()->Print("!!! %s createSurface() surface=%p error!!!\n", function, m_surface);
    C2dInterface::printSurfaceDef("", def);
    // The size fields stay set after a failure; the null handle is what makes fill and
    // destroySurface pass over the blitter.
    m_surface = nullptr;
}

void C2dBuffer::destroySurface()
{
    if (m_surface != nullptr)
        C2dInterface::getInstance()->destroySurface(&m_surface);
    m_surface = nullptr;
}

void C2dBuffer::resetGeometry(int width, int height)
{
    destroySurface();
    m_bytesPerPixel = 4;
    m_stride = width * 4;
    m_width = width;
    m_height = height;
}

void C2dBuffer::connect(int width, int height)
{
    C2dSurfaceDef def { C2D_COLOR_ARGB8888, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0, nullptr,
        nullptr, 0 };
    resetGeometry(width, height);
    createSurface(def, "virtual void C2dBuffer::connect(int, int)");
}

void C2dBuffer::connect(C2dSurfaceDef def, int width, int height)
{
    resetGeometry(width, height);
    createSurface(def, "void C2dBuffer::connect(C2dSurfaceDef, int, int)");
}

void C2dBuffer::disconnect()
{
    destroySurface();
    m_bytesPerPixel = 0;
    m_stride = 0;
    m_width = 0;
    m_height = 0;
}

GfRgb* C2dBuffer::scanLine(int y)
{
    return GfBuffer::scanLine(lockMemBuf(), y);
}

void C2dBuffer::fill(GfRgb colour)
{
    if (m_surface == nullptr)
        return;
    C2dRect rect { 0, 0, m_width, m_height };
    // With blending off the colour replaces the old pixels, alpha included.
    C2dInterface::getInstance()->drawRect(&m_surface, &rect, premultiplied(colour), 255, C2D_ALPHA_BLEND_NONE);
}

GfRgb* C2dBuffer::lockMemBuf()
{
    // Taken before the surface is locked and kept on failure too, so every call needs its
    // unlockMemBuf, even one that returned null.
    kvMutexLock(m_bufferMutex.get(), -1, "C2dBuffer::lockMemBuf");
    void* host = nullptr;
    if (C2dInterface::getInstance()->lockSurface(&m_surface, &host) != 0 || host == nullptr) {
        Logger::Instance()->Print("%s error locking surface", "virtual GfRgb* C2dBuffer::lockMemBuf()");
        host = nullptr;
    }
    m_host = static_cast<GfRgb*>(host);
    return m_host;
}

void C2dBuffer::unlockMemBuf()
{
    // m_host tells whether there is a surface lock to undo. It is cleared while the mutex is still
    // held, so the next holder does not find a stale pointer.
    if (m_host != nullptr)
        C2dInterface::getInstance()->unlockSurface(&m_surface);
    m_host = nullptr;
    kvMutexUnlock(m_bufferMutex.get());
}

void C2dBuffer::takeBufferMutex()
{
    kvMutexLock(m_bufferMutex.get(), -1, "C2dBuffer::takeBufferMutex");
}

void C2dBuffer::giveBufferMutex()
{
    kvMutexUnlock(m_bufferMutex.get());
}

unsigned char* C2dBuffer::copyPixels(const unsigned char* pixels) const
{
    auto* copy = static_cast<unsigned char*>(std::calloc(byteCount(), 1));
    if (copy != nullptr)
        std::memcpy(copy, pixels, byteCount());
    return copy;
}

unsigned long C2dBuffer::calculateCrc32()
{
    C2dInterface::getInstance()->finish();
    C2dBufferPixels held(*this);
    auto* pixels = reinterpret_cast<unsigned char*>(held.get());
    unsigned long crc = 0;
    if (pixels == nullptr) {
        Logger::Instance()->Print("%s: no buf", "calculateCrc32");
    } else if (byteCount() > 0) {
        unsigned char* copy = copyPixels(pixels);
        // Without memory for the copy the sum is taken from the surface itself, still under the
        // lock; free accepts the null copy.
        crc = crc32Of(copy != nullptr ? copy : pixels, byteCount());
        std::free(copy);
    }
    return crc;
}

int C2dBuffer::saveAsJpeg(const char* path)
{
    // Like the checksum, the picture must not be read while the blitter
    // still draws into it.
    C2dInterface::getInstance()->finish();
    C2dBufferPixels held(*this);
    auto* pixels = reinterpret_cast<unsigned char*>(held.get());
    int result = 0;
    // An empty buffer returns 0 without reaching the base class.
    if (byteCount() > 0) {
        unsigned char* copy = pixels != nullptr ? copyPixels(pixels) : nullptr;
        result = GfBuffer::saveAsJpeg(path, copy != nullptr ? copy : pixels);
        std::free(copy);
    }
    return result;
}
