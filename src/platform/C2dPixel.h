// Pixel arithmetic of the software blitter on premultiplied 0xAARRGGBB words:
// two channels at a time in one 32-bit word (red and blue, alpha and green).
// Every kernel, scalar or vector, uses exactly these roundings, so that the
// vector bodies and their scalar tails agree to the bit.
#pragma once

#include "platform/C2dLibrary.h"

#include <cstdint>

namespace c2d {

// Bits per pixel of a format, 0 for an unknown one.
constexpr uint32_t bitsPerPixel(uint32_t format)
{
    switch (format) {
    case C2D_COLOR_A1:
        return 1;
    case C2D_COLOR_A4:
        return 4;
    case C2D_COLOR_A8:
    case C2D_COLOR_8:
        return 8;
    case C2D_COLOR_ARGB4444:
    case C2D_COLOR_RGBA4444:
    case C2D_COLOR_ARGB1555:
    case C2D_COLOR_RGBA5551:
    case C2D_COLOR_RGB565:
        return 16;
    case C2D_COLOR_BGR888:
        return 24;
    case C2D_COLOR_ARGB8888:
    case C2D_COLOR_RGBA8888:
    case C2D_COLOR_ABGR8888:
        return 32;
    default:
        return 0;
    }
}

// The formats the drawing calls read and write.
constexpr bool isDrawable(uint32_t format)
{
    return format == C2D_COLOR_ARGB8888 || format == C2D_COLOR_RGB565 || format == C2D_COLOR_A8;
}

constexpr uint32_t c_rbMask = 0x00FF00FFu;

// x * a / 255 in each channel, rounded to nearest (exact for 8-bit values).
inline uint32_t mulChannels(uint32_t x, uint32_t a)
{
    uint32_t rb = (x & c_rbMask) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & c_rbMask)) >> 8) & c_rbMask;
    uint32_t ag = ((x >> 8) & c_rbMask) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & c_rbMask)) & ~c_rbMask;
    return rb | ag;
}

// x + y in each channel, saturated at 255.
inline uint32_t addChannels(uint32_t x, uint32_t y)
{
    uint32_t rb = (x & c_rbMask) + (y & c_rbMask);
    rb = (rb | (0x01000100u - ((rb >> 8) & c_rbMask))) & c_rbMask;
    uint32_t ag = ((x >> 8) & c_rbMask) + ((y >> 8) & c_rbMask);
    ag = (ag | (0x01000100u - ((ag >> 8) & c_rbMask))) & c_rbMask;
    return rb | (ag << 8);
}

// (a * (256 - f) + b * f + 128) >> 8 in each channel, f in 0..256.
inline uint32_t lerpChannels(uint32_t a, uint32_t b, uint32_t f)
{
    const uint32_t g = 256 - f;
    const uint32_t rb = ((a & c_rbMask) * g + (b & c_rbMask) * f + 0x00800080u) >> 8;
    const uint32_t ag = ((a >> 8) & c_rbMask) * g + ((b >> 8) & c_rbMask) * f + 0x00800080u;
    return (rb & c_rbMask) | (ag & ~c_rbMask);
}

// The one blend of the library: d = s' + d * (255 - alpha') with s' = s * k,
// where alpha' is k (mode none) or the alpha of s' (source over).
template <bool SrcOver> inline uint32_t blendPixel(uint32_t s, uint32_t d, uint32_t k)
{
    const uint32_t sk = k == 255 ? s : mulChannels(s, k);
    const uint32_t inv = 255 - (SrcOver ? sk >> 24 : k);
    return addChannels(sk, mulChannels(d, inv));
}

inline uint32_t expand565(uint16_t p)
{
    const uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

inline uint16_t pack565(uint32_t p)
{
    return static_cast<uint16_t>(((p >> 8) & 0xF800u) | ((p >> 5) & 0x07E0u) | ((p >> 3) & 0x001Fu));
}

// A colour key as the library compares it with a pixel read as ARGB 8888:
// the colour bits (for 565 at that format's precision), or for an alpha mask
// its byte against the key's low byte.
struct ColorKey {
    uint32_t mask;
    uint32_t value;
    bool matches(uint32_t pixel) const { return (pixel & mask) == value; }
};

inline ColorKey colorKeyFor(uint32_t format, uint32_t key)
{
    switch (format) {
    case C2D_COLOR_A8:
        return { 0xFF000000u, (key & 0xFFu) << 24 };
    case C2D_COLOR_RGB565:
        return { 0x00FFFFFFu, expand565(pack565(key)) & 0x00FFFFFFu };
    default:
        return { 0x00FFFFFFu, key & 0x00FFFFFFu };
    }
}

} // namespace c2d
