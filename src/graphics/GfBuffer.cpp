/*
 * Manages a heap block of pixels whose geometry connect sets and disconnect clears. Filling,
 * checksumming and saving reach the pixels through PixelLock, so a subclass that overrides the
 * lock pair can supply other memory. After a failed malloc the geometry stays set with null
 * pixels, and byteCount tells that state from an empty buffer.
 */
#include "graphics/GfBuffer.h"

#include "base/Logger.h"

#include <zlib.h>

#include <cstdlib>

namespace {

constexpr GfRgb c_newBufferColour = 0x00FF0000; // red with alpha 0: unpainted memory shows

} // namespace

GfBuffer::GfBuffer(int width, int height)
{
    GfBuffer::connect(width, height);
}

GfBuffer::~GfBuffer()
{
    GfBuffer::disconnect();
}

GfRgb* GfBuffer::scanLine(int y)
{
    GfRgb* base = lockMemBuf();
    return scanLine(base, y);
}

GfRgb* GfBuffer::scanLine(GfRgb* base, int y)
{
    if (base == nullptr)
        return nullptr;
    // m_stride counts bytes, hence the byte pointer: at width 100 the stride is 400 and row 3
    // starts 1200 bytes in. The caller keeps y within the height.
    return reinterpret_cast<GfRgb*>(reinterpret_cast<unsigned char*>(base) + static_cast<std::ptrdiff_t>(y) * m_stride);
}

void GfBuffer::fill(GfRgb colour)
{
    PixelLock pixels(*this);
    GfRgb* p = pixels.get();
    if (p == nullptr)
        return;
    // Treats the pixels as one run, which relies on rows without padding, as connect lays them out
    // with a stride of width * 4.
    const std::size_t count = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    for (std::size_t i = 0; i < count; ++i)
        p[i] = colour;
}

unsigned long GfBuffer::calculateCrc32()
{
    PixelLock pixels(*this);
    unsigned long crc = 0;
    // Null with no bytes expected is an empty buffer and yields the seed 0xFFFFFFFF; null with
    // bytes expected is logged and yields 0.
    if (pixels.get() == nullptr && byteCount() > 0)
        Logger::Instance()->Print("%s: no buf", "calculateCrc32");
    else
        crc = crc32Of(pixels.get(), byteCount());
    return crc;
}

unsigned long GfBuffer::crc32Of(const void* data, std::size_t length)
{
    // Seeding zlib with all ones starts its register at 0, as the panel's
    // checksum command always has.
    uLong crc = 0xFFFFFFFFUL;
    auto* bytes = static_cast<const Bytef*>(data);
    while (length > 0) {
        // zlib takes the length as uInt, which can be narrower than size_t, so a long block goes
        // in pieces.
        const uInt chunk = length > 0x40000000 ? 0x40000000 : static_cast<uInt>(length);
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        length -= chunk;
    }
    return crc;
}

GfRgb* GfBuffer::lockMemBuf()
{
    return m_pixels;
}

void GfBuffer::unlockMemBuf() { }

int GfBuffer::saveAsJpeg(const char* path)
{
    PixelLock pixels(*this);
    return saveAsJpeg(path, reinterpret_cast<unsigned char*>(pixels.get()));
}

void GfBuffer::connect(int width, int height)
{
    std::free(m_pixels);
    m_pixels = nullptr;
    m_bytesPerPixel = 4;
    m_width = width;
    m_height = height;
    m_stride = width * 4;
    if (width > 0 && height > 0) {
        m_pixels = static_cast<GfRgb*>(std::malloc(static_cast<std::size_t>(width) * height * 4));
        if (m_pixels == nullptr)
            Logger::Instance()->Print(
                "!!! %s malloc() out of memory !!!\n", "virtual void GfBuffer::connect(int, int)");
    }
    // Also reached after a failed malloc or for an empty size, where GfBuffer's fill returns at
    // once on the null pixels.
    fill(c_newBufferColour);
}

void GfBuffer::disconnect()
{
    std::free(m_pixels);
    m_pixels = nullptr;
    m_bytesPerPixel = 0;
    m_stride = 0;
    m_width = 0;
    m_height = 0;
}

std::size_t GfBuffer::byteCount() const
{
    // Tested before the casts, since a negative value would become a huge size_t.
    if (m_stride <= 0 || m_height <= 0)
        return 0;
    return static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(m_height);
}
