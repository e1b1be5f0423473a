#include "rfbserver/rfbColorMode.h"

uint32_t rfbRightShiftOfMax(uint32_t max)
{
    uint32_t bits = 0;
    while (max != 0 && bits < 8) {
        ++bits;
        max >>= 1;
    }
    return 8 - bits;
}

rfbColorMode rfbColorModeFromFormat(uint32_t bitsPerPixel, uint32_t depth, uint32_t bigEndian, uint32_t trueColour,
    uint32_t redMax, uint32_t greenMax, uint32_t blueMax, uint32_t redShift, uint32_t greenShift, uint32_t blueShift)
{
    rfbColorMode mode;
    mode.bitsPerPixel = bitsPerPixel;
    mode.depth = depth;
    mode.bigEndian = bigEndian;
    mode.trueColour = trueColour;
    mode.redRightShift = rfbRightShiftOfMax(redMax);
    mode.greenRightShift = rfbRightShiftOfMax(greenMax);
    mode.blueRightShift = rfbRightShiftOfMax(blueMax);
    mode.redShift = redShift;
    mode.greenShift = greenShift;
    mode.blueShift = blueShift;
    return mode;
}

uint32_t rfbBytesPerPixel(uint32_t bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 8:
        return 1;
    case 16:
        return 2;
    case 32:
        return 4;
    default:
        return 0;
    }
}
