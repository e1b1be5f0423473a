// Four pixels at a time with the compiler's generic vectors: 16 bytes, widened
// to sixteen 16-bit lanes for products. GCC lowers these to NEON on ARM and SSE2 on x86
// (and to scalar code where neither exists), which plain loops over packed
// channel pairs do not reach reliably. The arithmetic is that of C2dPixel.h,
// lane by lane, so a vector body and its scalar tail give the same bits.
// Always inlined: the row loops are also built for AVX2, where 32-byte
// vectors pass in other registers than in a plain build's out-of-line copy.
#pragma once

#include <cstdint>
#include <cstring>

// Every function here is inlined into the row loops, so no 32-byte vector
// ever crosses a call: GCC's note that such a return would change the ABI
// without AVX is moot, in this header and in the loops that use it.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace c2d::vec {

typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline U8x16 load4(const uint32_t* p)
{
    U8x16 b;
    std::memcpy(&b, p, sizeof b);
    return b;
}

[[gnu::always_inline]] inline void store4(uint32_t* p, U8x16 b)
{
    std::memcpy(p, &b, sizeof b);
}

[[gnu::always_inline]] inline U16x16 widen(U8x16 b)
{
    return __builtin_convertvector(b, U16x16);
}

[[gnu::always_inline]] inline U8x16 narrow(U16x16 v)
{
    return __builtin_convertvector(v, U8x16);
}

[[gnu::always_inline]] inline U16x16 splat(uint32_t v)
{
    return U16x16 {} + static_cast<uint16_t>(v);
}

// One value per pixel, repeated over its four channels.
[[gnu::always_inline]] inline U16x16 perPixel(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3)
{
    const uint16_t a = static_cast<uint16_t>(k0), b = static_cast<uint16_t>(k1);
    const uint16_t c = static_cast<uint16_t>(k2), d = static_cast<uint16_t>(k3);
    return U16x16 { a, a, a, a, b, b, b, b, c, c, c, c, d, d, d, d };
}

[[gnu::always_inline]] inline U16x16 alphas(U16x16 v)
{
    return __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
}

// x * a / 255 rounded, lanes of 8-bit values.
[[gnu::always_inline]] inline U16x16 mul(U16x16 x, U16x16 a)
{
    const U16x16 t = x * a + 128;
    return (t + (t >> 8)) >> 8;
}

// x + y saturated at 255, byte by byte: x + min(y, 255 - x) needs no wider lanes.
[[gnu::always_inline]] inline U8x16 addSat(U8x16 x, U8x16 y)
{
    const U8x16 room = 255 - x;
    return x + (y < room ? y : room);
}

// (a * (256 - f) + b * f + 128) >> 8, f in 0..256 (one per lane or per pixel).
[[gnu::always_inline]] inline U8x16 lerp(U8x16 a, U8x16 b, U16x16 f)
{
    return narrow((widen(a) * (256 - f) + widen(b) * f + 128) >> 8);
}

template <bool SrcOver> [[gnu::always_inline]] inline U8x16 blend(U8x16 s, U8x16 d, U16x16 k)
{
    const U16x16 sk = mul(widen(s), k);
    const U16x16 inv = 255 - (SrcOver ? alphas(sk) : k);
    return addSat(narrow(sk), narrow(mul(widen(d), inv)));
}

// Source over with no global alpha: d = s + d * (255 - sA).
[[gnu::always_inline]] inline U8x16 over(U8x16 s, U8x16 d)
{
    return addSat(s, narrow(mul(widen(d), 255 - alphas(widen(s)))));
}

} // namespace c2d::vec
