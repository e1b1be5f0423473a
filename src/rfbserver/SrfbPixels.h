// The converted screen an encoder reads: the whole screen in the client's
// pixel format and byte order, addressed in screen coordinates.
#pragma once

#include "graphics/GfRect.h"

#include <cstdint>
#include <cstring>

struct SrfbPixels {
    const uint8_t* buffer = nullptr; // null: no conversion buffer
    uint32_t stride = 0;
    uint32_t bytesPerPixel = 0;
    int screenWidth = 0;
    int screenHeight = 0;

    // Whether rect is a non-empty part of the screen in pixels of bytesPerPixel.
    bool holds(const GfRect& rect, uint32_t bytes) const
    {
        return buffer != nullptr && bytes != 0 && bytes == bytesPerPixel && !rect.isEmpty() && rect.left >= 0
            && rect.top >= 0 && rect.right < screenWidth && rect.bottom < screenHeight;
    }

    const uint8_t* at(int x, int y) const
    {
        return buffer + static_cast<uintptr_t>(y) * stride + static_cast<uintptr_t>(x) * bytesPerPixel;
    }
};

// The copier as the encoders see it.
class SrfbPixelSource {
public:
    virtual ~SrfbPixelSource() = default;
    virtual SrfbPixels pixels() const = 0;
};

// One pixel as it lies in a buffer; equal pixels load equal in any byte order.
template <typename P> P srfbLoadPixel(const uint8_t* p)
{
    P v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
