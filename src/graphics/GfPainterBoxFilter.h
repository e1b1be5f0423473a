// The area-averaging filter of the scaled image operations of both painters,
// in 8.8 fixed point. A destination pixel's footprint in the source is step =
// 65536 / scale source pixels wide; its first source column weighs what the
// footprint covers of it, the columns inside it 256 and the last one its
// fraction; rows likewise, and each pixel's weight is (wx x wy) >> 8. An
// enlarged axis (step below 256) shares 256 between the one or two source
// pixels its footprint touches. Every tap lies inside the source image.
//
// averageRow gives a row of those pixels at once. Where a column's taps are
// at most four neighbouring pixels, setup lays them out as a window: one load
// of four source pixels with a weight for each (0 outside the footprint), so
// that vector loops take four columns a step with the same sums, and the
// division by the area becomes an exact multiply by its reciprocal.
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
    // average for the columns from .. from + count - 1 of row j, into
    // out[0 .. count).
    void averageRow(
        const unsigned char* pixels, int stride, int j, int from, int count, bool withAlpha, GfRgb* out) const;

    struct Tap {
        int index;
        int weight;
    };
    // A column's taps as four source pixels from start (-1: the taps do not
    // fit a window), the weight of each repeated over its four channels.
    struct Window {
        int start;
        uint16_t weights[16];
    };
    // The largest area whose reciprocal divides exactly: every sum s is
    // below the area, and (s x areaReciprocal) >> c_reciprocalShift is
    // (s x 256) / area while s x area stays below 2^c_reciprocalShift (with
    // reciprocal r = 2^31 / area + 1, s x r is s x 2^31 / area plus at most
    // s, less than 1 / area of a unit after the shift).
    static constexpr int64_t c_maxWindowArea = 2896;
    static constexpr int c_reciprocalShift = 23;
    static uint32_t areaReciprocal(int64_t area) { return uint32_t((int64_t(1) << 31) / area + 1); }

private:
    // Per destination index: its taps are [first[k], first[k + 1]).
    struct Axis {
        std::vector<int> first;
        std::vector<Tap> taps;
    };
    static void buildAxis(Axis& axis, int64_t step, int origin, int count, int sourceLength);
    void buildWindows(int sourceWidth);

    Axis m_columns;
    Axis m_rows;
    int64_t m_area = 0;
    // Per column; empty when the area is too large for the reciprocal.
    std::vector<Window> m_windows;
    // How many windowed columns follow from each column on, itself included.
    std::vector<int> m_windowRuns;
    uint32_t m_reciprocal = 0;
};
