// Turns 0xAARRGGBB screen pixels into a client's pixel format, in the
// client's byte order, so that the encoders copy bytes as they stand.
#pragma once

#include "graphics/GfRect.h"
#include "rfbserver/rfbColorMode.h"

#include <cstddef>
#include <cstdint>

// The client's pixel value of one screen pixel (a shift of 32 or more gives 0).
uint32_t srfbPixelValue(uint32_t argb, const rfbColorMode& mode);

// Converts rect of the source into the same place of dst. row(y) gives the
// address of source row y (its pixel 0); dst holds the whole screen with
// dstStride bytes a row and the mode's bytes per pixel.
template <typename RowFn>
void srfbConvertRect(RowFn row, const GfRect& rect, const rfbColorMode& mode, uint8_t* dst, size_t dstStride);

void srfbConvertRow(const uint32_t* src, int count, const rfbColorMode& mode, uint8_t* dst);

template <typename RowFn>
void srfbConvertRect(RowFn row, const GfRect& rect, const rfbColorMode& mode, uint8_t* dst, size_t dstStride)
{
    const size_t bytes = rfbBytesPerPixel(mode.bitsPerPixel);
    for (int y = rect.top; y <= rect.bottom; ++y) {
        const uint32_t* src = row(y);
        if (src == nullptr)
            return;
        srfbConvertRow(
            src + rect.left, rect.width(), mode, dst + static_cast<size_t>(y) * dstStride + rect.left * bytes);
    }
}
