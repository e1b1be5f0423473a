/*
 * Computes in floating point the pictures that a blit or a fill is expected to leave, makes
 * repeatable input for them and measures how far two pictures differ. Both drawing functions copy
 * the destination, walk its pixels, drop those ruled out by rectangle, clip, key or mask, and pass
 * the rest to blendInto, which decodes, mixes and encodes. A blit first cuts out the source
 * rectangle and turns it, then samples the turned part; a fill uses one colour throughout. Keys
 * are tested against the untouched destination, not the output. The helpers share the channel
 * order b, g, r, a and keep no state between calls.
 */
#include "C2dReference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace c2dtest {

namespace {

    int channelBits565(int channel)
    {
        return channel == 1 ? 6 : 5; // b, g, r
    }

    // Each channel starts above the bits of those before it: blue at 0, green at 5 and red at 5 +
    // 6 = 11. Alpha has no place in this format, so callers pass channels 0 to 2.
    int channelShift565(int channel)
    {
        return channel == 0 ? 0 : channel == 1 ? 5 : 11;
    }

    // Rounds first and limits afterwards, so 255.4 gives 255 and a slightly negative sum gives 0.
    // The limits are long because std::clamp needs the type that lround returns.
    uint32_t clampByte(double v)
    {
        return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L));
    }

    // One turn of a picture by 90 degrees counter-clockwise: its top row becomes
    // its left column, read from the bottom up.
    template <typename T> std::vector<T> turnOnce(const std::vector<T>& in, int& width, int& height)
    {
        // For the rows {1 2 3} and {4 5 6}, output (0, 0) takes row 0, column 2, which is 3, and
        // output (1, 0) takes row 1, column 2, which is 6. The caller's width is replaced after
        // the loop because the index into the input still needs the old one.
        std::vector<T> out(in.size());
        const int w = height, h = width;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[static_cast<size_t>(y) * w + x] = in[static_cast<size_t>(x) * width + (width - 1 - y)];
        width = w;
        height = h;
        return out;
    }

    // A missing rectangle lets every pixel through. The right and bottom edges are exclusive, and
    // the sums are 64-bit because x + width can pass the 32-bit range, as with x = 10 and width =
    // INT32_MAX.
    bool inside(const std::optional<C2dRect>& r, int x, int y)
    {
        return !r || (x >= r->x && y >= r->y && x < int64_t { r->x } + r->width && y < int64_t { r->y } + r->height);
    }

    // The key is a colour in 8-bit channels, reduced here to the stored format. ARGB ignores
    // alpha. For 565 the low bits are cut off without rounding, the same way encode does it:
    // 0xFF8040 becomes r 31, g 32, b 8, or 0xFC08. Rounding here would miss pixels that encode
    // made from the key.
    bool keyMatches(uint32_t format, uint32_t stored, uint32_t key)
    {
        switch (format) {
        case C2D_COLOR_ARGB8888:
            return (stored & 0xFFFFFF) == (key & 0xFFFFFF);
        case C2D_COLOR_RGB565: {
            const uint32_t b = (key & 0xFF) >> 3, g = ((key >> 8) & 0xFF) >> 2, r = ((key >> 16) & 0xFF) >> 3;
            return stored == (r << 11 | g << 5 | b);
        }
        default:
            return stored == (key & 0xFF);
        }
    }

    // Blends one source colour into the destination pixel at (x, y) with coverage m.
    void blendInto(Picture& out, int x, int y, const Color& s, double m, const DrawState& state, bool blending)
    {
        const Color d = decode(out.format, out.at(x, y));
        // k is the share of the source that counts. Without blending the global alpha is left out
        // and the mask coverage remains.
        const double k = blending ? state.globalAlpha / 255.0 * m : m;
        const bool over = blending && state.blend == C2D_ALPHA_BLEND_SRCOVER;
        Color r;
        const double sa = s.c[3] * k / 255.0;
        for (int c = 0; c < 4; ++c) {
            const double sk = s.c[c] * k;
            // Source over keeps 1 - sa of the destination: a premultiplied 128 with alpha 128 over
            // 200 gives 128 + 200 * (1 - 128/255), about 228. Otherwise the destination keeps 1 -
            // k, so k = 1 replaces it and a global alpha of 140 mixes 200 into 100 as about 155.
            // The source is already premultiplied and must not be multiplied by its alpha again.
            r.c[c] = sk + d.c[c] * (1.0 - (over ? sa : k));
        }
        out.at(x, y) = encode(out.format, r);
    }

} // namespace

Color decode(uint32_t format, uint32_t stored)
{
    Color color;
    switch (format) {
    case C2D_COLOR_ARGB8888:
        for (int c = 0; c < 4; ++c)
            color.c[c] = (stored >> (8 * c)) & 0xFF;
        break;
    case C2D_COLOR_RGB565:
        for (int c = 0; c < 3; ++c) {
            const int bits = channelBits565(c);
            const uint32_t v = (stored >> channelShift565(c)) & ((1u << bits) - 1);
            // Five bits holding 16 give 128 | 4 = 132, six bits holding 32 give 128 | 2 = 130. The
            // full value of either width becomes 255, which a shift alone would not reach.
            color.c[c] = (v << (8 - bits)) | (v >> (2 * bits - 8)); // bit replication
        }
        color.c[3] = 255;
        break;
    default:
        // A mask byte carries alpha alone; its colour channels stay 0, which is black.
        color.c[3] = stored & 0xFF;
        break;
    }
    return color;
}

uint32_t encode(uint32_t format, const Color& color)
{
    switch (format) {
    case C2D_COLOR_ARGB8888: {
        uint32_t v = 0;
        for (int c = 0; c < 4; ++c)
            v |= clampByte(color.c[c]) << (8 * c);
        return v;
    }
    case C2D_COLOR_RGB565: {
        uint32_t v = 0;
        for (int c = 0; c < 3; ++c)
            v |= (clampByte(color.c[c]) >> (8 - channelBits565(c))) << channelShift565(c);
        return v;
    }
    default:
        return clampByte(color.c[3]);
    }
}

Picture pattern(uint32_t format, int width, int height, uint32_t seed, std::optional<uint32_t> key)
{
    Picture p { format, width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height) };
    // The standard fixes the sequence of this generator, so a seed gives the same picture on any
    // platform. Adding or removing a draw in the loop changes the pixels after it.
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v = 0;
            if (key && (x + y) % 3 == 0) {
                if (format == C2D_COLOR_ARGB8888)
                    v = (*key & 0xFFFFFF) | (random() & 0xFF000000u) | 0xFF000000u;
                else if (format == C2D_COLOR_RGB565)
                    v = encode(format, decode(C2D_COLOR_ARGB8888, *key | 0xFF000000u));
                else
                    v = *key & 0xFF;
            } else if (format == C2D_COLOR_ARGB8888) {
                const uint32_t pick = random() % 4;
                const uint32_t a = pick == 0 ? 0 : pick == 1 ? 255 : random() % 256;
                v = a << 24;
                // Colour is drawn from 0 to a, since a premultiplied channel may not exceed its
                // alpha: with a = 100 it is at most 100.
                for (int c = 0; c < 3; ++c)
                    v |= (a == 0 ? 0 : random() % (a + 1)) << (8 * c);
            } else if (format == C2D_COLOR_RGB565) {
                v = random() & 0xFFFF;
            } else {
                v = random() & 0xFF;
            }
            p.at(x, y) = v;
        }
    return p;
}

Picture referenceBlit(const Picture& src, const Picture& dst, const DrawState& state)
{
    Picture out = dst;
    const C2dRect sr = state.srcRect.value_or(C2dRect { 0, 0, src.width, src.height });
    const C2dRect dr = state.dstRect.value_or(C2dRect { 0, 0, dst.width, dst.height });

    // The source rectangle as a picture of its own: stored values, or none
    // where it leaves the source surface.
    std::vector<std::optional<uint32_t>> part(static_cast<size_t>(sr.width) * sr.height);
    for (int y = 0; y < sr.height; ++y)
        for (int x = 0; x < sr.width; ++x) {
            // The sum is taken in 64 bits because a rectangle may start near the end of the 32-bit
            // range.
            const int64_t sx = int64_t { sr.x } + x, sy = int64_t { sr.y } + y;
            if (sx >= 0 && sy >= 0 && sx < src.width && sy < src.height)
                part[static_cast<size_t>(y) * sr.width + x] = src.at(static_cast<int>(sx), static_cast<int>(sy));
        }
    // pw and ph follow the part as it turns, so after 90 or 270 degrees they are swapped. A
    // rotation of 270 makes three turns.
    int pw = sr.width, ph = sr.height;
    for (uint32_t turn = 0; turn < state.rotation / 90; ++turn)
        part = turnOnce(part, pw, ph);
    // The rows and columns of the turned part that exist.
    int x0 = pw, x1 = -1, y0 = ph, y1 = -1;
    // The bounds start inside out, so the first pixel found sets all four, and x1 stays -1 if
    // there is none. What exists is the overlap of two rectangles, hence itself a full rectangle,
    // so each entry within the bounds holds a value. The bilinear sampling relies on this when it
    // reads entries unchecked.
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            if (part[static_cast<size_t>(y) * pw + x]) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return out;

    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
            if (!inside(dr, x, y) || !inside(state.clip, x, y))
                continue;
            const int64_t u = x - int64_t { dr.x }, v = y - int64_t { dr.y };
            // Maps the centre of the destination pixel into the part. With 3 columns drawn 6 wide,
            // u = 1 gives 0.75 and column 0, u = 2 gives 1.25 and column 1. As u is below the
            // rectangle's width, the column stays below pw; a rectangle of no width has no pixel
            // inside and does not get here to divide by zero.
            const double fu = (u + 0.5) * pw / dr.width, fv = (v + 0.5) * ph / dr.height;
            const auto nu = static_cast<int>(std::floor(fu)), nv = static_cast<int>(std::floor(fv));
            const std::optional<uint32_t>& nearest = part[static_cast<size_t>(nv) * pw + nu];
            if (!nearest)
                continue;
            // The two keys work in opposite ways: a source pixel that matches its key is skipped,
            // while a destination pixel is drawn on when it does match.
            if (state.srcKey && keyMatches(src.format, *nearest, *state.srcKey))
                continue;
            if (state.dstKey && !keyMatches(dst.format, dst.at(x, y), *state.dstKey))
                continue;
            double m = 1.0;
            if (state.mask != nullptr) {
                // The mask is laid from the corner of the destination rectangle, moved by its
                // offset, and is neither scaled nor turned with the source. Pixels beyond its edge
                // are left alone.
                const int64_t mx = u + state.maskOffset.x, my = v + state.maskOffset.y;
                if (mx < 0 || my < 0 || mx >= state.mask->width || my >= state.mask->height)
                    continue;
                m = (state.mask->at(static_cast<int>(mx), static_cast<int>(my)) & 0xFF) / 255.0;
            }
            Color s;
            // A source key forces nearest sampling, as averaging would let the key colour bleed
            // into its neighbours.
            if (!state.bilinear || state.srcKey) {
                s = decode(src.format, *nearest);
            } else {
                // Taking off 0.5 turns a position into a pixel index with a fraction. With 2
                // columns drawn 4 wide, u = 1 gives 0.75 - 0.5 = 0.25, a quarter of column 1 and
                // the rest of column 0. The limits repeat the edge pixels that exist.
                const double px = std::clamp(fu - 0.5, double(x0), double(x1));
                const double py = std::clamp(fv - 0.5, double(y0), double(y1));
                const int ix = static_cast<int>(std::floor(px)), iy = static_cast<int>(std::floor(py));
                const int jx = std::min(ix + 1, x1), jy = std::min(iy + 1, y1);
                const double wx = px - ix, wy = py - iy;
                auto get = [&](int qx, int qy) { return decode(src.format, *part[static_cast<size_t>(qy) * pw + qx]); };
                const Color a = get(ix, iy), b = get(jx, iy), c = get(ix, jy), d = get(jx, jy);
                for (int ch = 0; ch < 4; ++ch)
                    s.c[ch] = (a.c[ch] * (1 - wx) + b.c[ch] * wx) * (1 - wy) + (c.c[ch] * (1 - wx) + d.c[ch] * wx) * wy;
            }
            blendInto(out, x, y, s, m, state, true);
        }
    return out;
}

Picture referenceFill(const Picture& dst, uint32_t color, uint32_t params, const DrawState& state)
{
    Picture out = dst;
    const C2dRect dr = state.dstRect.value_or(C2dRect { 0, 0, dst.width, dst.height });
    const bool useClip = (params & C2D_PARAM_CLIP_BIT) != 0;
    // A mask surface takes the low byte of the colour as its value; other formats read it as a
    // premultiplied ARGB word.
    const Color s = dst.format == C2D_COLOR_A8 ? decode(C2D_COLOR_A8, color & 0xFF) : decode(C2D_COLOR_ARGB8888, color);
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
            // The clip counts when its bit is set in params, while the destination key and the
            // mask below apply whatever the bits say.
            if (!inside(dr, x, y) || (useClip && !inside(state.clip, x, y)))
                continue;
            if (state.dstKey && !keyMatches(dst.format, dst.at(x, y), *state.dstKey))
                continue;
            double m = 1.0;
            if (state.mask != nullptr) {
                const int64_t mx = x - int64_t { dr.x } + state.maskOffset.x,
                              my = y - int64_t { dr.y } + state.maskOffset.y;
                if (mx < 0 || my < 0 || mx >= state.mask->width || my >= state.mask->height)
                    continue;
                m = (state.mask->at(static_cast<int>(mx), static_cast<int>(my)) & 0xFF) / 255.0;
            }
            blendInto(out, x, y, s, m, state, (params & C2D_PARAM_BLEND_BIT) != 0);
        }
    return out;
}

// Expects two pictures of the same format and size, as the format and the pixel count come from
// the first alone. Empty pictures differ by 0.
int largestDifference(const Picture& a, const Picture& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const uint32_t p = a.pixels[i], q = b.pixels[i];
        switch (a.format) {
        case C2D_COLOR_ARGB8888:
            // The channels become signed before the subtraction; unsigned, 3 - 5 would wrap to a
            // huge number.
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int((p >> (8 * c)) & 0xFF) - int((q >> (8 * c)) & 0xFF)));
            break;
        case C2D_COLOR_RGB565:
            for (int c = 0; c < 3; ++c) {
                // Fields are compared unexpanded, so neighbouring red values differ by 1 and not
                // by 8.
                const uint32_t mask = (1u << channelBits565(c)) - 1;
                const int s = channelShift565(c);
                worst = std::max(worst, std::abs(int((p >> s) & mask) - int((q >> s) & mask)));
            }
            break;
        default:
            worst = std::max(worst, std::abs(int(p & 0xFF) - int(q & 0xFF)));
            break;
        }
    }
    return worst;
}

} // namespace c2dtest
