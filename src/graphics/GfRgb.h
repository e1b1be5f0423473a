// One pixel: the little-endian word 0xAARRGGBB (bytes blue, green, red, alpha
// in memory). Bit 0 of blue is the painters' per-pixel mark.
#pragma once

#include <cstdint>

using GfRgb = std::uint32_t;
