#include "rfbserver/SrfbPixelConvert.h"

namespace {
uint32_t component(uint32_t c, uint32_t rightShift, uint32_t shift)
{
    if (rightShift >= 32 || shift >= 32)
        return 0;
    return (c >> rightShift) << shift;
}
} // namespace

uint32_t srfbPixelValue(uint32_t argb, const rfbColorMode& mode)
{
    return component((argb >> 16) & 0xFF, mode.redRightShift, mode.redShift)
        | component((argb >> 8) & 0xFF, mode.greenRightShift, mode.greenShift)
        | component(argb & 0xFF, mode.blueRightShift, mode.blueShift);
}

void srfbConvertRow(const uint32_t* src, int count, const rfbColorMode& mode, uint8_t* dst)
{
    const uint32_t bytes = rfbBytesPerPixel(mode.bitsPerPixel);
    const bool big = mode.bigEndian != 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t v = srfbPixelValue(src[i], mode);
        for (uint32_t b = 0; b < bytes; ++b) {
            const uint32_t shift = 8 * (big ? bytes - 1 - b : b);
            *dst++ = static_cast<uint8_t>(v >> shift);
        }
    }
}
