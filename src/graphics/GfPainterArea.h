// The clipping every image, fill and glyph operation of the painters shares:
// a destination rectangle with the source origin that moves with its start.
#pragma once

#include <algorithm>
#include <cstdint>

struct GfPainterArea {
    // The width and height that mean the whole (possibly scaled) source.
    static constexpr int c_wholeSource = -32000;

    int x = 0;
    int y = 0;
    int srcX = 0;
    int srcY = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }

    // Resolves the whole-source sizes, moves a start left of or above 0 (and a
    // negative source origin) inward and limits the size to what the source
    // holds from the origin on. False when nothing is left.
    bool fitSource(int sourceWidth, int sourceHeight)
    {
        if (width == c_wholeSource)
            width = sourceWidth;
        if (height == c_wholeSource)
            height = sourceHeight;
        fitAxis(x, srcX, width, sourceWidth);
        fitAxis(y, srcY, height, sourceHeight);
        return !empty();
    }

    // Intersects with [left, left + w) x [top, top + h); the source origin
    // moves with the start. False when nothing is left.
    bool clip(int left, int top, int w, int h)
    {
        clipAxis(x, srcX, width, left, w);
        clipAxis(y, srcY, height, top, h);
        return !empty();
    }

private:
    static void fitAxis(int& position, int& source, int& length, int sourceLength)
    {
        int64_t pos = position;
        int64_t src = source;
        int64_t len = length;
        if (pos < 0) {
            len += pos;
            src -= pos;
            pos = 0;
        }
        // Columns before the source's first do not exist: draw the rest where
        // it would have gone.
        if (src < 0) {
            len += src;
            pos -= src;
            src = 0;
        }
        len = std::min(len, int64_t(sourceLength) - src);
        position = int(std::clamp<int64_t>(pos, INT32_MIN, INT32_MAX));
        source = int(std::clamp<int64_t>(src, 0, INT32_MAX));
        length = int(std::clamp<int64_t>(len, 0, INT32_MAX));
    }

    static void clipAxis(int& position, int& source, int& length, int start, int extent)
    {
        int64_t pos = position;
        int64_t end = pos + length;
        const int64_t lo = std::max<int64_t>(pos, start);
        const int64_t hi = std::min<int64_t>(end, int64_t(start) + extent);
        if (hi <= lo) {
            length = 0;
            return;
        }
        source = int(source + (lo - pos));
        position = int(lo);
        length = int(hi - lo);
    }
};
