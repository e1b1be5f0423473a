// One 32-bit pixel 0xAARRGGBB, stored little-endian (bytes blue, green, red,
// alpha). In heap memory the colour is straight; in blitter surfaces it is
// premultiplied by its alpha. Bit 0 of blue is the painters' per-pixel mark.
#pragma once

#include <cstdint>

using GfRgb = std::uint32_t;

constexpr GfRgb c_gfMarkBit = 0x1;
