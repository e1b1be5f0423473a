// A web-control client's pixel format as the copier and the encoders use it:
// each 8-bit colour component c becomes (c >> rightShift) << shift.
#pragma once

#include <cstdint>

struct rfbColorMode {
    uint32_t bitsPerPixel = 16;
    uint32_t depth = 16;
    uint32_t bigEndian = 1;
    uint32_t trueColour = 1;
    uint32_t redRightShift = 3;
    uint32_t greenRightShift = 2;
    uint32_t blueRightShift = 3;
    uint32_t redShift = 11;
    uint32_t greenShift = 5;
    uint32_t blueShift = 0;
};

// The right shift that keeps the significant bits of a colour maximum:
// 8 minus its bit count, at least 0 (0 gives 8, 31 gives 3, 255 gives 0).
uint32_t rfbRightShiftOfMax(uint32_t max);

// The colour mode of a wire pixel format (maxima in place of right shifts).
rfbColorMode rfbColorModeFromFormat(uint32_t bitsPerPixel, uint32_t depth, uint32_t bigEndian, uint32_t trueColour,
    uint32_t redMax, uint32_t greenMax, uint32_t blueMax, uint32_t redShift, uint32_t greenShift, uint32_t blueShift);

// Bytes of one pixel: 1, 2 or 4, or 0 for a size the server cannot send.
uint32_t rfbBytesPerPixel(uint32_t bitsPerPixel);
