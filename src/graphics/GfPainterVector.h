// The software painter's blends over whole rows, eight pixels at a time with
// the compiler's generic vectors (NEON on ARM, SSE2 on x86, and AVX2 where
// the processor has it): the pixels' bytes widened to 16-bit lanes, so that
// per channel (d x (256 - a) + s x a) >> 8, the painter's blend of an
// unmarked source onto an unmarked destination, never overflows. The results
// are those of GfPainter::blendPlain and of its opaque and clear cases bit for
// bit. Each run stops before the first group of eight that holds a marked
// pixel, which the caller then draws by its pixel rules.
#pragma once

#include "graphics/GfRgb.h"

#include <cstdint>

namespace gfvec {

// The pixels to go in a run.
constexpr int c_group = 8;

// n pixels of colour, stored in 64-byte runs (the widest stores the targets have).
void fillRow(GfRgb* d, int n, GfRgb colour);

// n pixels of s to d (not overlapping), in 64-byte runs: rows of a few
// thousand bytes, where a string copy instruction starts slowly on some
// processors.
void copyRow(const GfRgb* s, GfRgb* d, int n);

// colour (unmarked) at alpha over d; the count of pixels done, a multiple of
// c_group.
int blendFillRow(GfRgb* d, int n, GfRgb colour, uint32_t alpha);

// Each source at its own alpha over d: stored where opaque, skipped where
// clear, blended between; the count of pixels done, a multiple of c_group.
int blendOverRow(const GfRgb* s, GfRgb* d, int n);

// Glyph coverage in colour (unmarked) over d: each pixel blended at its
// coverage byte x colourAlpha >> 8 as GfPainter::blendPlain does; the count
// of pixels done: all, or the groups of c_coverGroup before the first that
// holds a marked pixel.
constexpr int c_coverGroup = 4;
int coverRow(const uint8_t* coverage, GfRgb* d, int n, GfRgb colour, uint32_t colourAlpha);

// Both builds of the rows, for the tests that hold them to the same bits;
// the wide ones only where wideVectors() (x86 with AVX2).
bool wideVectors();
int blendFillRowPlain(GfRgb* d, int n, GfRgb colour, uint32_t alpha);
int blendOverRowPlain(const GfRgb* s, GfRgb* d, int n);
int blendFillRowWide(GfRgb* d, int n, GfRgb colour, uint32_t alpha);
int blendOverRowWide(const GfRgb* s, GfRgb* d, int n);

} // namespace gfvec
