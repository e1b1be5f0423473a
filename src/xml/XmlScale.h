// The scale factors that the loader hands to the file readers: fixed-point
// numbers with 8 fraction bits (256 is 1.0), so that setup pages made for one
// screen size can be enlarged or reduced to another.
#pragma once

#include <cstdint>

using GfFixed = std::int32_t;

constexpr GfFixed c_FixedOne = 256;

// value × factor, rounded towards minus infinity, as the models scale geometry.
constexpr std::int32_t scaleByFixed(std::int32_t value, GfFixed factor)
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(value) * factor) >> 8);
}
