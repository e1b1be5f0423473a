#include "platform/C2dRowOps.h"

#include "base/RowCopy.h"
#include "kv/KvCpuClones.h"

#include "platform/C2dPixel.h"
#include "platform/C2dVector.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

// The row loops' AVX2 build has twice the lanes for the same code.
#define C2D_ROW_CLONES KV_AVX2_CLONES

namespace c2d::rows {

namespace {

    // The byte forms of the channel arithmetic, for loops with one factor for
    // every channel: the compiler vectorises those itself, and finds the
    // high-half multiply ((t * 257) >> 16 equals (t + (t >> 8)) >> 8 for 16-bit t)
    // that the generic vectors cannot express.
    inline uint8_t mulByte(uint8_t x, uint16_t a)
    {
        const auto t = static_cast<uint16_t>(x * a + 128);
        return static_cast<uint8_t>((uint32_t { t } * 257u) >> 16);
    }

    inline uint8_t addByte(uint8_t x, uint8_t y)
    {
        const auto room = static_cast<uint8_t>(255 - x);
        return static_cast<uint8_t>(x + (y < room ? y : room));
    }

#if defined(__x86_64__)

    // Source over, eight pixels a step in 32-byte vectors for AVX2 (widened
    // within each 16-byte half, as the unpacks there work), the byte loop's
    // arithmetic lane by lane; the count of pixels done. At a global alpha of
    // 255 (Global false) the source is taken as it is, which is what its
    // multiply by 255 gives, and groups of eight all opaque or all clear are
    // stored or skipped, as the blend of each would leave them.
    typedef uint8_t W8 __attribute__((vector_size(32)));
    typedef uint16_t W16 __attribute__((vector_size(32)));

    [[gnu::always_inline]] __attribute__((target("avx2"))) inline W16 mulWide(W16 x, W16 a)
    {
        const W16 t = x * a + 128;
        return (t + (t >> 8)) >> 8;
    }

    template <bool Global>
    __attribute__((target("avx2"))) int overWide(
        const uint32_t* __restrict s, uint32_t* __restrict d, int n, uint32_t k)
    {
        const W8 z {};
        // Constant lane orders, so that every compiler takes the shuffles:
        // interleave with zero (lo, hi), take the low bytes back (pack), spread
        // each pixel's alpha over its lanes.
#define C2D_LO                                                                                                         \
    0, 32, 1, 33, 2, 34, 3, 35, 4, 36, 5, 37, 6, 38, 7, 39, 16, 48, 17, 49, 18, 50, 19, 51, 20, 52, 21, 53, 22, 54,    \
        23, 55
#define C2D_HI                                                                                                         \
    8, 40, 9, 41, 10, 42, 11, 43, 12, 44, 13, 45, 14, 46, 15, 47, 24, 56, 25, 57, 26, 58, 27, 59, 28, 60, 29, 61, 30,  \
        62, 31, 63
#define C2D_PACK                                                                                                       \
    0, 2, 4, 6, 8, 10, 12, 14, 32, 34, 36, 38, 40, 42, 44, 46, 16, 18, 20, 22, 24, 26, 28, 30, 48, 50, 52, 54, 56, 58, \
        60, 62
#define C2D_ALPHAS 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15
        const W16 kv = W16 {} + static_cast<uint16_t>(k);
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            if constexpr (!Global) {
                // The scalar unit sorts the group while the vector unit blends.
                uint64_t q[4];
                std::memcpy(q, s + i, sizeof q);
                const uint64_t all = q[0] & q[1] & q[2] & q[3];
                if ((all & (all >> 32)) >= 0xFF000000u) {
                    std::memcpy(d + i, s + i, sizeof q);
                    continue;
                }
                if ((q[0] | q[1] | q[2] | q[3]) == 0)
                    continue;
            }
            W8 sb, db;
            std::memcpy(&sb, s + i, sizeof sb);
            std::memcpy(&db, d + i, sizeof db);
            W16 skLo = (W16)__builtin_shufflevector(sb, z, C2D_LO);
            W16 skHi = (W16)__builtin_shufflevector(sb, z, C2D_HI);
            if constexpr (Global) {
                skLo = mulWide(skLo, kv);
                skHi = mulWide(skHi, kv);
            }
            const W16 dLo = mulWide(
                (W16)__builtin_shufflevector(db, z, C2D_LO), 255 - __builtin_shufflevector(skLo, skLo, C2D_ALPHAS));
            const W16 dHi = mulWide(
                (W16)__builtin_shufflevector(db, z, C2D_HI), 255 - __builtin_shufflevector(skHi, skHi, C2D_ALPHAS));
            const W8 x = Global ? __builtin_shufflevector((W8)skLo, (W8)skHi, C2D_PACK) : sb;
            const W8 y = __builtin_shufflevector((W8)dLo, (W8)dHi, C2D_PACK);
            const W8 room = 255 - x;
            const W8 r = x + (y < room ? y : room);
            std::memcpy(d + i, &r, sizeof r);
        }
        return i;
    }
#undef C2D_LO
#undef C2D_HI
#undef C2D_PACK
#undef C2D_ALPHAS

    bool wideVectors()
    {
        __builtin_cpu_init(); // this may run before the library's own set-up
        return __builtin_cpu_supports("avx2");
    }

#else

    template <bool Global> int overWide(const uint32_t*, uint32_t*, int, uint32_t)
    {
        return 0;
    }

    bool wideVectors()
    {
        return false;
    }

#endif

    const bool c_wide = wideVectors();

} // namespace

template <bool SrcOver>
C2D_ROW_CLONES void blend(const uint32_t* __restrict s, uint32_t* __restrict d, int n, uint32_t k)
{
    if constexpr (!SrcOver) {
        // One factor for every channel: byte by byte.
        const auto* s8 = reinterpret_cast<const uint8_t*>(s);
        auto* d8 = reinterpret_cast<uint8_t*>(d);
        const auto kk = static_cast<uint16_t>(k), inv = static_cast<uint16_t>(255 - k);
        for (int i = 0; i < 4 * n; ++i)
            d8[i] = addByte(mulByte(s8[i], kk), mulByte(d8[i], inv));
        return;
    }
    int i = 0;
    if (k == 255) {
        // Pictures are mostly opaque or clear: whole groups of either need no arithmetic.
        if (c_wide)
            i = overWide<false>(s, d, n, k);
        for (; i + 4 <= n; i += 4) {
            const uint32_t all = s[i] & s[i + 1] & s[i + 2] & s[i + 3];
            const uint32_t any = s[i] | s[i + 1] | s[i + 2] | s[i + 3];
            if (all >= 0xFF000000u)
                std::memcpy(d + i, s + i, 4 * sizeof(uint32_t));
            else if (any != 0)
                vec::store4(d + i, vec::over(vec::load4(s + i), vec::load4(d + i)));
        }
    } else {
        // Byte by byte with each pixel's own inverse, which the compiler
        // vectorises with the high-half multiply (as the loop above).
        const auto* s8 = reinterpret_cast<const uint8_t*>(s);
        auto* d8 = reinterpret_cast<uint8_t*>(d);
        const auto kk = static_cast<uint16_t>(k);
        if (c_wide)
            i = overWide<true>(s, d, n, k);
        for (; i < n; ++i) {
            const auto inv = static_cast<uint16_t>(255 - mulByte(s8[4 * i + 3], kk));
            for (int j = 0; j < 4; ++j)
                d8[4 * i + j] = addByte(mulByte(s8[4 * i + j], kk), mulByte(d8[4 * i + j], inv));
        }
    }
    for (; i < n; ++i)
        d[i] = blendPixel<true>(s[i], d[i], k);
}

template <bool SrcOver>
C2D_ROW_CLONES void blendCoverage(const uint32_t* __restrict s, uint32_t* __restrict d, int n, uint32_t globalAlpha,
    const uint8_t* __restrict coverage)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t k[4];
        for (int j = 0; j < 4; ++j)
            k[j] = mulChannels(coverage[i + j], globalAlpha);
        if ((k[0] | k[1] | k[2] | k[3]) == 0)
            continue; // keyed out or outside the mask: the common case worth skipping
        const vec::U16x16 kv = vec::perPixel(k[0], k[1], k[2], k[3]);
        vec::store4(d + i, vec::blend<SrcOver>(vec::load4(s + i), vec::load4(d + i), kv));
    }
    for (; i < n; ++i)
        d[i] = blendPixel<SrcOver>(s[i], d[i], mulChannels(coverage[i], globalAlpha));
}

template void blend<false>(const uint32_t*, uint32_t*, int, uint32_t);
template void blend<true>(const uint32_t*, uint32_t*, int, uint32_t);
template void blendCoverage<false>(const uint32_t*, uint32_t*, int, uint32_t, const uint8_t*);
template void blendCoverage<true>(const uint32_t*, uint32_t*, int, uint32_t, const uint8_t*);

namespace {

    // Whole 64-byte runs per step: the widest stores the targets have.
    template <typename Pixel> void fillRuns(Pixel* d, int n, Pixel color)
    {
        typedef Pixel Run __attribute__((vector_size(64)));
        constexpr int perRun = 64 / sizeof(Pixel);
        const Run run = Run {} + color;
        int i = 0;
        for (; i + perRun <= n; i += perRun)
            std::memcpy(d + i, &run, sizeof run);
        for (; i < n; ++i)
            d[i] = color;
    }

} // namespace

void copy(const uint8_t* __restrict s, uint8_t* __restrict d, size_t n)
{
    copyRowBytes(s, d, n);
}

void copyStreaming(const uint8_t* __restrict s, uint8_t* __restrict d, size_t n)
{
#if defined(__x86_64__)
    // Up to the first 16-byte boundary of d as usual, then whole 64-byte
    // lines written around the caches.
    const size_t head = std::min(n, (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15);
    std::memcpy(d, s, head);
    size_t i = head;
    for (; i + 64 <= n; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
    }
    std::memcpy(d + i, s + i, n - i);
#else
    copyRowBytes(s, d, n);
#endif
}

void streamFence()
{
#if defined(__x86_64__)
    _mm_sfence();
#endif
}

void fill(uint32_t* d, int n, uint32_t color)
{
    fillRuns(d, n, color);
}

void fill(uint16_t* d, int n, uint16_t color)
{
    fillRuns(d, n, color);
}

C2D_ROW_CLONES void fillBlend(uint32_t* d, int n, uint32_t color, uint32_t inverse)
{
    uint8_t c[4];
    std::memcpy(c, &color, sizeof c);
    auto* p = reinterpret_cast<uint8_t*>(d);
    const auto inv = static_cast<uint16_t>(inverse);
    for (int i = 0; i < 4 * n; i += 4)
        for (int j = 0; j < 4; ++j)
            p[i + j] = addByte(c[j], mulByte(p[i + j], inv));
}

C2D_ROW_CLONES void lerp(
    const uint32_t* __restrict a, const uint32_t* __restrict b, uint32_t* __restrict d, int n, uint32_t f)
{
    int i = 0;
    const vec::U16x16 fv = vec::splat(f);
    for (; i + 4 <= n; i += 4)
        vec::store4(d + i, vec::lerp(vec::load4(a + i), vec::load4(b + i), fv));
    for (; i < n; ++i)
        d[i] = lerpChannels(a[i], b[i], f);
}

void lerpPairs(const uint32_t* __restrict s, const int32_t* __restrict first, const uint16_t* __restrict weights,
    uint32_t* __restrict d, int n)
{
    typedef uint64_t U64x2 __attribute__((vector_size(16)));
    auto pair = [&](int i) {
        uint64_t p;
        std::memcpy(&p, s + first[i], sizeof p);
        return p;
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        // Each pair (a, b) in eight lanes, times (256 - f, f) for its pixel;
        // the two halves of each pair then add up.
        const U64x2 lo = { pair(i), pair(i + 1) }, hi = { pair(i + 2), pair(i + 3) };
        vec::U16x16 w0, w1;
        std::memcpy(&w0, weights + 8 * i, sizeof w0);
        std::memcpy(&w1, weights + 8 * (i + 2), sizeof w1);
        const vec::U16x16 p0 = vec::widen((vec::U8x16)lo) * w0, p1 = vec::widen((vec::U8x16)hi) * w1;
        const vec::U16x16 a = __builtin_shufflevector(p0, p1, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
        const vec::U16x16 b
            = __builtin_shufflevector(p0, p1, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
        vec::store4(d + i, vec::narrow((a + b + 128) >> 8));
    }
    for (; i < n; ++i)
        d[i] = lerpChannels(s[first[i]], s[first[i] + 1], weights[8 * i + 4]);
}

C2D_ROW_CLONES void expand565(const uint16_t* __restrict s, uint32_t* __restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = c2d::expand565(s[i]);
}

namespace {

    void pack565Plain(const uint32_t* __restrict s, uint16_t* __restrict d, int i, int n)
    {
        for (; i < n; ++i)
            d[i] = c2d::pack565(s[i]);
    }

#if defined(__x86_64__)
    // Left to itself the compiler narrows each channel's term apart (three
    // packs a step); here the three are joined in 32-bit lanes first, for one.
    __attribute__((target("avx2"))) void pack565Avx2(const uint32_t* __restrict s, uint16_t* __restrict d, int n)
    {
        typedef uint32_t U32x8 __attribute__((vector_size(32)));
        typedef uint16_t U16x8 __attribute__((vector_size(16)));
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            U32x8 p;
            std::memcpy(&p, s + i, sizeof p);
            U32x8 v = ((p >> 8) & 0xF800u) | ((p >> 5) & 0x07E0u) | ((p >> 3) & 0x001Fu);
            asm("" : "+x"(v));
            const U16x8 packed = __builtin_convertvector(v, U16x8);
            std::memcpy(d + i, &packed, sizeof packed);
        }
        pack565Plain(s, d, i, n);
    }
#endif

} // namespace

void pack565(const uint32_t* __restrict s, uint16_t* __restrict d, int n)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        pack565Avx2(s, d, n);
        return;
    }
#endif
    pack565Plain(s, d, 0, n);
}

void expandA8(const uint8_t* __restrict s, uint32_t* __restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = static_cast<uint32_t>(s[i]) << 24;
}

void packA8(const uint32_t* __restrict s, uint8_t* __restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = static_cast<uint8_t>(s[i] >> 24);
}

} // namespace c2d::rows
