// One rectangle of the frame open for a decoder. A rectangle inside the frame
// is marked dirty and its image locked once, so that the many small fills and
// rows of one update cost no lock each; every write must then lie inside the
// rectangle (one that does not is refused with 1 and writes nothing). A
// rectangle reaching out of the frame is written through RfbBuffer's own
// primitives, write by write, so that what lies inside is written up to the
// first refused write, as the primitives alone would.
#pragma once

#include "graphics/GfImage.h"
#include "kv/KvHeld.h"

#include <cstddef>
#include <cstdint>
#include <optional>

class RfbBuffer;

// An image's pixels held from lockMemBuf to unlockMemBuf for one scope.
using RfbImagePixels = KvHeld<&GfImage::lockMemBuf, &GfImage::unlockMemBuf>;

class RfbRectWriter {
public:
    RfbRectWriter(RfbBuffer* buffer, int x, int y, int w, int h);
    RfbRectWriter(const RfbRectWriter&) = delete;
    RfbRectWriter& operator=(const RfbRectWriter&) = delete;

    // True when the rectangle lies inside the frame: row() may be used.
    bool direct() const { return m_base != nullptr; }

    // Frame coordinates, as RfbBuffer's primitives take them.
    int fill(int x, int y, int w, int h, uint32_t colour);
    int set(int x, int y, int w, int h, const uint32_t* pixels);
    // The stored pixels of row y from x on, for a decoder that converts
    // straight into the frame; null outside the rectangle or when not direct.
    uint32_t* row(int x, int y, int w);
    // Row y from x on, for a direct writer whose caller has checked that
    // the row lies inside the rectangle.
    uint32_t* rowInside(int x, int y)
    {
        return reinterpret_cast<uint32_t*>(m_base + size_t(y) * size_t(m_stride) + size_t(x) * 4);
    }
    // A fill of a stored pixel (RfbBuffer::stored) that the caller has
    // checked lies inside the rectangle, for a direct writer only: the small
    // fills of sub-rectangles cost no call and no second check.
    void fillInside(int x, int y, int w, int h, uint32_t value)
    {
        unsigned char* line = m_base + size_t(y) * size_t(m_stride) + size_t(x) * 4;
        const size_t stride = size_t(m_stride);
        for (int r = 0; r < h; ++r, line += stride) {
            auto* out = reinterpret_cast<uint32_t*>(line);
            for (int i = 0; i < w; ++i)
                out[i] = value;
        }
    }

private:
    bool covers(int x, int y, int w, int h) const;

    RfbBuffer* m_buffer;
    std::optional<RfbImagePixels> m_pixels;
    unsigned char* m_base = nullptr;
    int m_stride = 0;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
};
