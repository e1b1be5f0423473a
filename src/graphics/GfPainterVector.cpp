#include "graphics/GfPainterVector.h"

#include <cstring>

// On x86 a second build of the row functions for AVX2, picked when the
// program loads on a processor that has it (the panel's ARM core has one
// vector unit, which the plain build uses).
#if defined(__x86_64__)
#define GF_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GF_VECTOR_CLONES
#endif

namespace {

typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef uint64_t U64x2 __attribute__((vector_size(16)));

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
    const U8x16 z{};
    return {(U16x8)__builtin_shuffle(b, z, U8x16{0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23}),
            (U16x8)__builtin_shuffle(b, z, U8x16{8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31})};
}

// Lanes of 0..255 back to bytes, with the blue bit 0 cleared as every blend
// leaves it.
[[gnu::always_inline]] inline void store(GfRgb* p, U16x8 lo, U16x8 hi)
{
    const U8x16 b = __builtin_shuffle((U8x16)lo, (U8x16)hi,
                                      U8x16{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30})
                    & U8x16{0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF};
    std::memcpy(p, &b, sizeof b);
}

// Whether a pixel of the bytes has its mark bit (blue bit 0) set.
[[gnu::always_inline]] inline bool marked(U8x16 b)
{
    const U64x2 m = (U64x2)(b & U8x16{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    return (m[0] | m[1]) != 0;
}

// The blend keeps the destination's alpha: weight 0 in the alpha lanes.
constexpr U16x8 c_colourLanes = {0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0};

// Two sources over two destinations. An opaque source counts with a weight
// of 256 in every lane, which gives the source itself, alpha included; a
// clear one with 0, which gives the destination. d x 256 + (s - d) x w wraps
// in 16 bits on the way but ends in 0..65280, so the sum is exact.
[[gnu::always_inline]] inline U16x8 over(U16x8 src, U16x8 dst)
{
    const U16x8 alpha = __builtin_shuffle(src, U16x8{3, 3, 3, 3, 7, 7, 7, 7});
    const U16x8 opaque = (U16x8)(alpha == 255);
    const U16x8 weight = (alpha & c_colourLanes) + (opaque & U16x8{1, 1, 1, 256, 1, 1, 1, 256});
    return ((dst << 8) + (src - dst) * weight) >> 8;
}

} // namespace

GF_VECTOR_CLONES int gfvec::blendFillRow(GfRgb* d, int n, GfRgb colour, uint32_t alpha)
{
    const GfRgb four[4] = {colour, colour, colour, colour};
    const U16x8 weight = (U16x8{} + static_cast<uint16_t>(alpha)) & c_colourLanes;
    const U16x8 inverse = 256 - weight;
    const U16x8 source = widen(bytes(four)).lo * weight;
    int i = 0;
    for (; i + c_group <= n; i += c_group) {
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

GF_VECTOR_CLONES int gfvec::blendOverRow(const GfRgb* s, GfRgb* d, int n)
{
    int i = 0;
    for (; i + c_group <= n; i += c_group) {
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
