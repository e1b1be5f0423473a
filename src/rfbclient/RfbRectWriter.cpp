/*
 * Writes pixels for one rectangle, either straight into the locked image or, while m_base is null,
 * through RfbBuffer's primitives. The constructor settles which path is used, and fill and set
 * follow it for the writer's lifetime.
 */
#include "rfbclient/RfbRectWriter.h"

#include "graphics/GfImage.h"
#include "rfbclient/RfbBuffer.h"

#include <cstddef>

// Each early return leaves m_base null, which selects the primitives; this includes a lock that
// yields no pixels.
RfbRectWriter::RfbRectWriter(RfbBuffer* buffer, int x, int y, int w, int h)
    : m_buffer(buffer)
{
    GfImage* image = buffer->image();
    // 64-bit sums: the server's 16-bit fields can never wrap them.
    if (image == nullptr || x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > buffer->width()
        || int64_t(y) + h > buffer->height())
        return;
    buffer->addDirty(x, y, w, h);
    image->beginPixelWrite();
    m_pixels.emplace(*image);
    m_base = m_pixels->get();
    if (m_base == nullptr)
        return;
    m_stride = image->getStride();
    m_left = x;
    m_top = y;
    m_right = x + w;
    m_bottom = y + h;
}

bool RfbRectWriter::covers(int x, int y, int w, int h) const
{
    return m_base != nullptr && x >= m_left && y >= m_top && w >= 0 && h >= 0 && int64_t(x) + w <= m_right
        && int64_t(y) + h <= m_bottom;
}

uint32_t* RfbRectWriter::row(int x, int y, int w)
{
    if (!covers(x, y, w, 1))
        return nullptr;
    // The stride is in bytes, so it is applied before the cast; x then counts whole pixels.
    return reinterpret_cast<uint32_t*>(m_base + size_t(y) * m_stride) + x;
}

int RfbRectWriter::fill(int x, int y, int w, int h, uint32_t colour)
{
    if (m_base == nullptr)
        return m_buffer->fillRect(x, y, w, h, colour);
    if (!covers(x, y, w, h))
        return 1;
    // Converted once here, since fillInside writes the value as it is.
    fillInside(x, y, w, h, RfbBuffer::stored(colour));
    return 0;
}

int RfbRectWriter::set(int x, int y, int w, int h, const uint32_t* pixels)
{
    if (m_base == nullptr)
        return m_buffer->setRect(x, y, w, h, pixels);
    if (!covers(x, y, w, h))
        return 1;
    for (int r = 0; r < h; ++r) {
        auto* out = reinterpret_cast<uint32_t*>(m_base + size_t(y + r) * m_stride) + x;
        // Source rows are packed at w pixels, while image rows are m_stride bytes apart.
        const uint32_t* in = pixels + size_t(r) * w;
        for (int i = 0; i < w; ++i)
            out[i] = RfbBuffer::stored(in[i]);
    }
    return 0;
}
