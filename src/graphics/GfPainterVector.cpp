#include "graphics/GfPainterVector.h"

#include "base/RowCopy.h"

#include <cstring>

// On x86, loops of 32-byte vectors for AVX2 take eight pixels a step where
// the processor has it (checked once, at load); elsewhere, and on the
// panel's ARM core with its 16-byte vector unit, the plain loops run.
#if defined(__x86_64__)
#define GF_VECTOR_WIDE __attribute__((target("avx2")))
#endif

namespace {

typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef uint64_t U64x2 __attribute__((vector_size(16)));
typedef uint32_t U32x4 __attribute__((vector_size(16)));

// Four pixels as 16 bytes, and as two halves of eight 16-bit lanes (the
// byte interleaves and the saturating pack every target has). Lanes in
// memory order: blue, green, red, alpha of each pixel.
struct Four {
    U16x8 lo;
    U16x8 hi;
};

[[gnu::always_inline]] inline U8x16 bytes(const GfRgb* p)
{
    U8x16 b;
    std::memcpy(&b, p, sizeof b);
    return b;
}

[[gnu::always_inline]] inline Four widen(U8x16 b)
{
    const U8x16 z {};
    return { (U16x8)__builtin_shufflevector(b, z, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23),
        (U16x8)__builtin_shufflevector(b, z, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31) };
}

// Lanes of 0..255 back to bytes, with the blue bit 0 cleared as every blend
// leaves it.
[[gnu::always_inline]] inline void store(GfRgb* p, U16x8 lo, U16x8 hi)
{
    const U8x16 b
        = __builtin_shufflevector((U8x16)lo, (U8x16)hi, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30)
        & U8x16 { 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF };
    std::memcpy(p, &b, sizeof b);
}

// Whether a pixel of the bytes has its mark bit (blue bit 0) set.
[[gnu::always_inline]] inline bool marked(U8x16 b)
{
    const U64x2 m = (U64x2)(b & U8x16 { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 });
    return (m[0] | m[1]) != 0;
}

// The blend keeps the destination's alpha: weight 0 in the alpha lanes.
constexpr U16x8 c_colourLanes = { 0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0 };

// Two sources over two destinations. An opaque source counts with a weight
// of 256 in every lane, which gives the source itself, alpha included; a
// clear one with 0, which gives the destination. d x 256 + (s - d) x w wraps
// in 16 bits on the way but ends in 0..65280, so the sum is exact.
[[gnu::always_inline]] inline U16x8 over(U16x8 src, U16x8 dst)
{
    const U16x8 alpha = __builtin_shufflevector(src, src, 3, 3, 3, 3, 7, 7, 7, 7);
    const U16x8 opaque = (U16x8)(alpha == 255);
    const U16x8 weight = (alpha & c_colourLanes) + (opaque & U16x8 { 1, 1, 1, 256, 1, 1, 1, 256 });
    return ((dst << 8) + (src - dst) * weight) >> 8;
}

} // namespace

namespace gfvec {

int blendFillRowPlain(GfRgb* d, int n, GfRgb colour, uint32_t alpha)
{
    const GfRgb four[4] = { colour, colour, colour, colour };
    const U16x8 weight = (U16x8 {} + static_cast<uint16_t>(alpha)) & c_colourLanes;
    const U16x8 inverse = 256 - weight;
    const U16x8 source = widen(bytes(four)).lo * weight;
    int i = 0;
    for (; i + gfvec::c_group <= n; i += gfvec::c_group) {
        const U8x16 b0 = bytes(d + i);
        const U8x16 b1 = bytes(d + i + 4);
        if (marked(b0 | b1))
            break;
        const Four v0 = widen(b0);
        const Four v1 = widen(b1);
        store(d + i, (v0.lo * inverse + source) >> 8, (v0.hi * inverse + source) >> 8);
        store(d + i + 4, (v1.lo * inverse + source) >> 8, (v1.hi * inverse + source) >> 8);
    }
    return i;
}

int blendOverRowPlain(const GfRgb* s, GfRgb* d, int n)
{
    int i = 0;
    for (; i + gfvec::c_group <= n; i += gfvec::c_group) {
        const U8x16 s0 = bytes(s + i);
        const U8x16 s1 = bytes(s + i + 4);
        const U8x16 d0 = bytes(d + i);
        const U8x16 d1 = bytes(d + i + 4);
        if (marked(s0 | s1 | d0 | d1))
            break;
        const Four a = widen(s0), b = widen(s1), x = widen(d0), y = widen(d1);
        store(d + i, over(a.lo, x.lo), over(a.hi, x.hi));
        store(d + i + 4, over(b.lo, y.lo), over(b.hi, y.hi));
    }
    return i;
}

} // namespace gfvec

namespace {

// Four pixels of bytes b at their coverage bytes (quad, in memory order).
[[gnu::always_inline]] inline void coverFour(GfRgb* p, U8x16 b, uint32_t quad, U16x8 source, uint16_t alpha)
{
    // Each coverage byte to the three colour lanes of its pixel, by
    // interleaves alone (no lane inserts).
    const U8x16 c = (U8x16)(U32x4 { quad, 0, 0, 0 });
    const U16x8 a = (widen(c).lo * alpha) >> 8; // 0..254
    const U16x8 pairs = __builtin_shufflevector(a, a, 0, 8, 1, 9, 2, 10, 3, 11);
    const U32x4 wide = (U32x4)pairs;
    const U16x8 lo = (U16x8)__builtin_shufflevector(wide, wide, 0, 4, 1, 5) & c_colourLanes;
    const U16x8 hi = (U16x8)__builtin_shufflevector(wide, wide, 2, 6, 3, 7) & c_colourLanes;
    const Four v = widen(b);
    store(p, (v.lo * (256 - lo) + source * lo) >> 8, (v.hi * (256 - hi) + source * hi) >> 8);
}

} // namespace

namespace gfvec {

int coverRow(const uint8_t* coverage, GfRgb* d, int n, GfRgb colour, uint32_t colourAlpha)
{
    const GfRgb four[4] = { colour, colour, colour, colour };
    const U16x8 source = widen(bytes(four)).lo;
    const auto alpha = static_cast<uint16_t>(colourAlpha);
    int i = 0;
    for (; i + c_coverGroup <= n; i += c_coverGroup) {
        uint32_t quad;
        std::memcpy(&quad, coverage + i, sizeof quad);
        if (quad == 0)
            continue; // clear coverage leaves an unmarked pixel as it is
        const U8x16 b = bytes(d + i);
        if (marked(b))
            return i;
        coverFour(d + i, b, quad, source, alpha);
    }
    // The last pixels through a group of four padded with clear ones, put
    // together in registers (a store and a wider load would stall).
    const int rest = n - i;
    if (rest == 0)
        return n;
    const uint32_t c1 = rest > 1 ? coverage[i + 1] : 0;
    const uint32_t c2 = rest > 2 ? coverage[i + 2] : 0;
    const uint32_t quad = coverage[i] | c1 << 8 | c2 << 16;
    if (quad == 0)
        return n;
    const U32x4 pixels { d[i], rest > 1 ? d[i + 1] : 0, rest > 2 ? d[i + 2] : 0, 0 };
    const U8x16 b = (U8x16)pixels;
    if (marked(b))
        return i;
    GfRgb part[4];
    coverFour(part, b, quad, source, alpha);
    d[i] = part[0];
    if (rest > 1)
        d[i + 1] = part[1];
    if (rest > 2)
        d[i + 2] = part[2];
    return n;
}

#if defined(__x86_64__)

// Eight pixels as 32 bytes, widened within each 16-byte half as AVX2 does:
// lo holds pixels 0, 1, 4, 5 and hi pixels 2, 3, 6, 7; pack puts them back.
typedef uint8_t U8x32 __attribute__((vector_size(32)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));
typedef uint64_t U64x4 __attribute__((vector_size(32)));

struct Eight {
    U16x16 lo;
    U16x16 hi;
};

[[gnu::always_inline]] GF_VECTOR_WIDE inline U8x32 bytes8(const GfRgb* p)
{
    U8x32 b;
    std::memcpy(&b, p, sizeof b);
    return b;
}

[[gnu::always_inline]] GF_VECTOR_WIDE inline bool marked8(U8x32 b)
{
    const U64x4 m = (U64x4)(b
        & U8x32 { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 });
    return (m[0] | m[1] | m[2] | m[3]) != 0;
}

[[gnu::always_inline]] GF_VECTOR_WIDE inline Eight widen8(U8x32 b)
{
    const U8x32 z {};
    return { (U16x16)__builtin_shufflevector(b, z, 0, 32, 1, 33, 2, 34, 3, 35, 4, 36, 5, 37, 6, 38, 7, 39, 16, 48, 17,
                 49, 18, 50, 19, 51, 20, 52, 21, 53, 22, 54, 23, 55),
        (U16x16)__builtin_shufflevector(b, z, 8, 40, 9, 41, 10, 42, 11, 43, 12, 44, 13, 45, 14, 46, 15, 47, 24, 56, 25,
            57, 26, 58, 27, 59, 28, 60, 29, 61, 30, 62, 31, 63) };
}

[[gnu::always_inline]] GF_VECTOR_WIDE inline void store8(GfRgb* p, U16x16 lo, U16x16 hi)
{
    const U8x32 b = __builtin_shufflevector((U8x32)lo, (U8x32)hi, 0, 2, 4, 6, 8, 10, 12, 14, 32, 34, 36, 38, 40, 42, 44,
                        46, 16, 18, 20, 22, 24, 26, 28, 30, 48, 50, 52, 54, 56, 58, 60, 62)
        & U8x32 { 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE,
              0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF };
    std::memcpy(p, &b, sizeof b);
}

constexpr U16x16 c_colourLanes8
    = { 0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0 };

// As over, four pixels in a vector.
[[gnu::always_inline]] GF_VECTOR_WIDE inline U16x16 over8(U16x16 src, U16x16 dst)
{
    const U16x16 alpha = __builtin_shufflevector(src, src, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    const U16x16 opaque = (U16x16)(alpha == 255);
    const U16x16 weight
        = (alpha & c_colourLanes8) + (opaque & U16x16 { 1, 1, 1, 256, 1, 1, 1, 256, 1, 1, 1, 256, 1, 1, 1, 256 });
    return ((dst << 8) + (src - dst) * weight) >> 8;
}

GF_VECTOR_WIDE int blendFillRowWide(GfRgb* d, int n, GfRgb colour, uint32_t alpha)
{
    const GfRgb eight[8] = { colour, colour, colour, colour, colour, colour, colour, colour };
    const U16x16 weight = (U16x16 {} + static_cast<uint16_t>(alpha)) & c_colourLanes8;
    const U16x16 inverse = 256 - weight;
    const U16x16 source = widen8(bytes8(eight)).lo * weight;
    int i = 0;
    for (; i + gfvec::c_group <= n; i += gfvec::c_group) {
        const U8x32 b = bytes8(d + i);
        if (marked8(b))
            break;
        const Eight v = widen8(b);
        store8(d + i, (v.lo * inverse + source) >> 8, (v.hi * inverse + source) >> 8);
    }
    return i;
}

GF_VECTOR_WIDE int blendOverRowWide(const GfRgb* s, GfRgb* d, int n)
{
    int i = 0;
    for (; i + gfvec::c_group <= n; i += gfvec::c_group) {
        const U8x32 sb = bytes8(s + i);
        const U8x32 db = bytes8(d + i);
        if (marked8(sb | db))
            break;
        const Eight src = widen8(sb), dst = widen8(db);
        store8(d + i, over8(src.lo, dst.lo), over8(src.hi, dst.hi));
    }
    return i;
}

bool wideVectors()
{
    __builtin_cpu_init(); // this may run before the library's own set-up
    return __builtin_cpu_supports("avx2");
}

#else

int blendFillRowWide(GfRgb*, int, GfRgb, uint32_t)
{
    return 0;
}

int blendOverRowWide(const GfRgb*, GfRgb*, int)
{
    return 0;
}

bool wideVectors()
{
    return false;
}

#endif

} // namespace gfvec

namespace {
const bool c_wide = gfvec::wideVectors();
} // namespace

void gfvec::fillRow(GfRgb* d, int n, GfRgb colour)
{
    typedef GfRgb Run __attribute__((vector_size(64)));
    constexpr int perRun = int(sizeof(Run) / sizeof(GfRgb));
    const Run run = Run {} + colour;
    int i = 0;
    for (; i + perRun <= n; i += perRun)
        std::memcpy(d + i, &run, sizeof run);
    for (; i < n; ++i)
        d[i] = colour;
}

void gfvec::copyRow(const GfRgb* s, GfRgb* d, int n)
{
    if (n > 0)
        copyRowBytes(reinterpret_cast<const std::uint8_t*>(s), reinterpret_cast<std::uint8_t*>(d),
            std::size_t(n) * sizeof(GfRgb));
}

int gfvec::blendFillRow(GfRgb* d, int n, GfRgb colour, uint32_t alpha)
{
    return c_wide ? gfvec::blendFillRowWide(d, n, colour, alpha) : gfvec::blendFillRowPlain(d, n, colour, alpha);
}

int gfvec::blendOverRow(const GfRgb* s, GfRgb* d, int n)
{
    return c_wide ? gfvec::blendOverRowWide(s, d, n) : gfvec::blendOverRowPlain(s, d, n);
}
