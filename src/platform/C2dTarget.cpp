/*
 * Lends out one region of a surface as rows of ARGB 8888 and puts them back in the surface's own
 * format. begin() sets the region, mask and key that the later calls read, so it must come first.
 * A caller then takes a row, changes it and stores it, or writes finished pixels directly. Formats
 * other than ARGB 8888 share one scratch row, so each row must be stored before the next is asked
 * for.
 */
#include "platform/C2dTarget.h"

#include "platform/C2dRowOps.h"
#include "platform/C2dSoftSurface.h"

#include <algorithm>
#include <cstring>

// Sized once for the widest surface, so no row call allocates; a region wider than c_maxSize would
// overrun them.
C2dTarget::C2dTarget()
    : m_pixels(C2dSoftSurface::c_maxSize)
    , m_source(C2dSoftSurface::c_maxSize)
    , m_coverage(C2dSoftSurface::c_maxSize)
{
}

// The surfaces are kept by pointer and must outlive the row calls; the key is copied.
void C2dTarget::begin(C2dSoftSurface& dst, const C2dRegion& region, const C2dSoftSurface* mask, int64_t maskX,
    int64_t maskY, const c2d::ColorKey* dstKey)
{
    m_dst = &dst;
    m_region = region;
    m_mask = mask;
    m_maskX = maskX;
    m_maskY = maskY;
    m_hasKey = dstKey != nullptr;
    if (m_hasKey)
        m_key = *dstKey;
}

uint8_t* C2dTarget::address(int32_t y) const
{
    return m_dst->row(y) + static_cast<ptrdiff_t>(m_region.x0) * m_dst->bytesPerPixel();
}

uint32_t* C2dTarget::row(int32_t y, bool load)
{
    uint8_t* p = address(y);
    const int32_t n = m_region.width();
    switch (m_dst->format) {
    case C2D_COLOR_ARGB8888:
        return reinterpret_cast<uint32_t*>(p);
    case C2D_COLOR_RGB565:
        if (load)
            c2d::rows::expand565(reinterpret_cast<const uint16_t*>(p), m_pixels.data(), n);
        return m_pixels.data();
    default:
        if (load)
            c2d::rows::expandA8(p, m_pixels.data(), n);
        return m_pixels.data();
    }
}

void C2dTarget::store(int32_t y)
{
    if (m_dst->format != C2D_COLOR_ARGB8888) // an ARGB 8888 row was the surface itself
        write(y, m_pixels.data());
}

void C2dTarget::write(int32_t y, const uint32_t* pixels)
{
    uint8_t* p = address(y);
    const int32_t n = m_region.width();
    if (m_dst->format == C2D_COLOR_ARGB8888)
        std::memcpy(p, pixels, static_cast<size_t>(n) * sizeof(uint32_t));
    else if (m_dst->format == C2D_COLOR_RGB565)
        c2d::rows::pack565(pixels, reinterpret_cast<uint16_t*>(p), n);
    else
        c2d::rows::packA8(pixels, p, n);
}

uint8_t* C2dTarget::coverage(int32_t y, const uint32_t* pixels, bool always)
{
    if (!hasCoverage() && !always)
        return nullptr;
    const int32_t n = m_region.width();
    uint8_t* c = m_coverage.data();
    if (m_mask == nullptr) {
        std::memset(c, 255, static_cast<size_t>(n));
    } else {
        std::memset(c, 0, static_cast<size_t>(n));
        const int64_t my = m_maskY + (y - m_region.y0);
        const int64_t mx0 = m_maskX;
        // The part of the row the mask covers.
        const int64_t from = std::max<int64_t>(0, -mx0);
        // With maskX -3, a mask 5 wide and a row of 10, from is 3 and to is 8: mask columns 0 to 4
        // land on pixels 3 to 7.
        const int64_t to = std::min<int64_t>(n, int64_t { m_mask->width } - mx0);
        if (my >= 0 && my < m_mask->height && from < to)
            std::memcpy(c + from, m_mask->row(static_cast<int32_t>(my)) + mx0 + from, static_cast<size_t>(to - from));
    }
    // The key only takes coverage away: a matching pixel keeps the mask's value.
    if (m_hasKey) {
        for (int32_t i = 0; i < n; ++i)
            if (!m_key.matches(pixels[i]))
                c[i] = 0;
    }
    return c;
}
