// The row kernels of the software blitter: every drawing call ends in these
// loops over one destination row of premultiplied ARGB 8888 words (other
// destination formats are widened to such a row and packed back).
#pragma once

#include <cstddef>
#include <cstdint>

namespace c2d::rows {

// d = s * k + d * (1 - k) (none) or d = s * k + d * (1 - sA * k) (source over).
template <bool SrcOver> void blend(const uint32_t* __restrict s, uint32_t* __restrict d, int n, uint32_t k);

// As blend, with k = globalAlpha * coverage[i] for each pixel.
template <bool SrcOver>
void blendCoverage(const uint32_t* __restrict s, uint32_t* __restrict d, int n, uint32_t globalAlpha,
    const uint8_t* __restrict coverage);

// n bytes of s to d (not overlapping), 64 a step: rows of a few thousand
// bytes, where a string copy instruction starts slowly on some processors.
void copy(const uint8_t* __restrict s, uint8_t* __restrict d, size_t n);
// As copy, with stores that go past the caches (where the processor has
// them); streamFence() once after the last, before anyone else reads d.
void copyStreaming(const uint8_t* __restrict s, uint8_t* __restrict d, size_t n);
void streamFence();

void fill(uint32_t* d, int n, uint32_t color);
void fill(uint16_t* d, int n, uint16_t color);
// d = color + d * inverse / 255, the constant-source blend of a fill.
void fillBlend(uint32_t* d, int n, uint32_t color, uint32_t inverse);

// d = (a * (256 - f) + b * f + 128) >> 8 in each channel, f in 0..256.
void lerp(const uint32_t* __restrict a, const uint32_t* __restrict b, uint32_t* __restrict d, int n, uint32_t f);

// d[i] = lerp(s[first[i]], s[first[i] + 1], f) with weights[8i .. 8i+7] =
// {256 - f (four times), f (four times)}.
void lerpPairs(const uint32_t* __restrict s, const int32_t* __restrict first, const uint16_t* __restrict weights,
    uint32_t* __restrict d, int n);

void expand565(const uint16_t* __restrict s, uint32_t* __restrict d, int n);
void pack565(const uint32_t* __restrict s, uint16_t* __restrict d, int n);
void expandA8(const uint8_t* __restrict s, uint32_t* __restrict d, int n);
void packA8(const uint32_t* __restrict s, uint8_t* __restrict d, int n);

} // namespace c2d::rows
