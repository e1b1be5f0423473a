// The pixel rules of drawImage's blends, for the painter's own loop and for
// a subclass's loop with its primitives inlined: alphaOf(pixel) is the
// painter's pixelAlpha, blend(a, src, dst) its blendPixel.
#pragma once

#include "graphics/GfRgb.h"

#include <cstdint>

namespace gfimagerow {

// Pixels from..to at their own alpha: stored where opaque, left where clear.
template <typename AlphaOf, typename Blend>
inline void overPixels(const GfRgb* s, GfRgb* d, int from, int to, AlphaOf alphaOf, Blend blend)
{
    for (int i = from; i < to; ++i) {
        const GfRgb p = s[i];
        const uint8_t a = alphaOf(p);
        if (a == 255)
            d[i] = p;
        else if (a != 0)
            blend(a, &p, d + i);
    }
}

// A row below full opacity: an opaque image blended at the opacity (even
// 0, which still takes the destination through the blend), one with alpha
// at its own alpha times the opacity, left where that is 0.
template <typename AlphaOf, typename Blend>
inline void fadedPixels(const GfRgb* s, GfRgb* d, int n, uint8_t opacity, bool alpha, AlphaOf alphaOf, Blend blend)
{
    if (!alpha) {
        for (int i = 0; i < n; ++i)
            blend(opacity, s + i, d + i);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int a = (opacity * alphaOf(s[i])) >> 8;
        if (a != 0)
            blend(uint8_t(a), s + i, d + i);
    }
}

} // namespace gfimagerow
