// Whether the 2D blitter takes a draw of the screen painter, and the reason
// when it does not: the one check C2dPainter makes before each fill, copy and
// scaled copy. A declined draw is drawn by the software painter over the same
// area and counted by its reason (C2dFallbackCounter); the blitter's own
// failure is the one reason known only after it has tried.
#pragma once

#include "graphics/GfFixed.h"

#include <cstdint>

enum class C2dDecline : uint8_t {
    None, // the blitter takes the draw
    Marks, // the image holds marked pixels, whose marks only the software blends keep
    ImageClass, // not a blitter image: it has no surface to blit from
    Grey, // grey mode: the blitter draws no grey
    NotPrepared, // an unscaled copy whose surface does not hold the image's pixels yet
    Surface, // the painter's buffer has no blitter surface to draw on
    Scale, // a factor above c_c2dLargestScale
    BlitterError, // the blitter failed the draw
};

// The number of reasons, None included.
constexpr int c_c2dDeclineCount = 8;

// Beyond 256 times (65536 in 8.8), the source step 65536 / factor the scaled
// blit works its source rectangle with is 0.
constexpr GfFixed c_c2dLargestScale = 65536;

// What the check needs to know of one draw.
struct C2dDraw {
    enum class Kind : uint8_t { Fill, Copy, ScaledCopy };
    Kind kind = Kind::Fill;
    bool blitterTarget = false; // the buffer is a blitter buffer with a surface
    // The image's, for copies.
    bool marked = false;
    bool blitterImage = false;
    bool prepared = false;
    bool grey = false;
    GfFixed scaleX = 256;
    GfFixed scaleY = 256;
};

// The first reason, in the order of the enumeration, that the blitter does
// not take the draw, or None. A fill greys its colour itself and keeps a
// marked colour, so only its buffer can decline it; a scaled copy prepares
// its image's surface first.
C2dDecline c2dDecline(const C2dDraw& draw);
