// Byte access to 0xAARRGGBB pixels for the painters' blend formulas, which
// work on signed channel values and keep the low 8 bits of each result.
#pragma once

#include "graphics/GfRgb.h"

namespace gfpixel {

// The byte at shift (0 blue, 8 green, 16 red, 24 alpha).
inline int channel(GfRgb colour, int shift)
{
    return int((colour >> shift) & 0xFF);
}

inline GfRgb pack(int alpha, int red, int green, int blue)
{
    return (GfRgb(alpha & 0xFF) << 24) | (GfRgb(red & 0xFF) << 16) | (GfRgb(green & 0xFF) << 8) | GfRgb(blue & 0xFF);
}

inline bool marked(GfRgb colour)
{
    return (colour & 1u) != 0;
}

} // namespace gfpixel
