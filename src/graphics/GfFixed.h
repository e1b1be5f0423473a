// A fixed-point factor with 8 fraction bits: 256 is 1.0.
#pragma once

#include <cstdint>

using GfFixed = std::int32_t;
