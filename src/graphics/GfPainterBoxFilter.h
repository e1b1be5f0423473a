// The area-averaging filter of the scaled image operations of both painters,
// in 8.8 fixed point. A destination pixel's footprint in the source is step =
// 65536 / scale source pixels wide; its first source column weighs what the
// footprint covers of it, the columns inside it 256 and the last one its
// fraction; rows likewise, and each pixel's weight is (wx x wy) >> 8. An
// enlarged axis (step below 256) shares 256 between the one or two source
// pixels its footprint touches. Every tap lies inside the source image.
#pragma once

#include "graphics/GfFixed.h"
#include "graphics/GfRgb.h"

#include <cstdint>
#include <vector>

class GfPainterBoxFilter {
public:
    // The scaled size of a source of length pixels, 0 for a factor of 0 or
    // less.
    static int scaledLength(int length, GfFixed scale);

    // Taps for the destination columns srcX .. srcX + width - 1 and rows
    // srcY .. srcY + height - 1 (scaled pixels) of a sourceWidth x
    // sourceHeight image. False when the factors give no footprint (a factor
    // of 0 or less, or one above 65536).
    bool setup(
        GfFixed scaleX, GfFixed scaleY, int srcX, int srcY, int width, int height, int sourceWidth, int sourceHeight);

    // The averaged pixel of destination column i, row j (from the origin given
    // to setup) of the rows stride bytes apart at pixels. Without withAlpha the
    // alpha is 255. Blue bit 0 is cleared.
    GfRgb average(const unsigned char* pixels, int stride, int i, int j, bool withAlpha) const;

private:
    struct Tap {
        int index;
        int weight;
    };
    // Per destination index: its taps are [first[k], first[k + 1]).
    struct Axis {
        std::vector<int> first;
        std::vector<Tap> taps;
    };
    static void buildAxis(Axis& axis, int64_t step, int origin, int count, int sourceLength);

    Axis m_columns;
    Axis m_rows;
    int64_t m_area = 0;
};
