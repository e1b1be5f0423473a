// The destination side of a drawing call: hands out each row of the drawn
// region as premultiplied ARGB 8888 (the surface row itself for ARGB 8888, a
// widened copy for the other formats, packed back afterwards), and computes a
// row's coverage from the mask surface and the destination colour key.
#pragma once

#include "platform/C2dPixel.h"
#include "platform/C2dSampler.h"

#include <cstdint>
#include <vector>

struct C2dSoftSurface;

class C2dTarget {
public:
    C2dTarget();

    // mask and dstKey may be null; (maskX, maskY) is the mask pixel over the
    // region's top-left corner.
    void begin(C2dSoftSurface& dst, const C2dRegion& region, const C2dSoftSurface* mask, int64_t maskX, int64_t maskY,
        const c2d::ColorKey* dstKey);

    bool hasCoverage() const { return m_mask != nullptr || m_hasKey; }

    // The row y (surface coordinates) as ARGB 8888; load false when the row
    // will be overwritten entirely.
    uint32_t* row(int32_t y, bool load);
    // Writes a row obtained from row() back to the surface.
    void store(int32_t y);
    // Replaces row y with the given ARGB 8888 pixels.
    void write(int32_t y, const uint32_t* pixels);
    // Coverage of the row y whose pixels row() gave: from the mask and the
    // destination key, null when the call has neither, unless always.
    uint8_t* coverage(int32_t y, const uint32_t* pixels, bool always = false);

    // A scratch row of the region's width, for a source.
    uint32_t* sourceRow() { return m_source.data(); }

private:
    uint8_t* address(int32_t y) const; // of the region's first pixel in row y

    C2dSoftSurface* m_dst = nullptr;
    const C2dSoftSurface* m_mask = nullptr;
    C2dRegion m_region;
    int64_t m_maskX = 0;
    int64_t m_maskY = 0;
    c2d::ColorKey m_key {};
    bool m_hasKey = false;
    std::vector<uint32_t> m_pixels;
    std::vector<uint32_t> m_source;
    std::vector<uint8_t> m_coverage;
};
