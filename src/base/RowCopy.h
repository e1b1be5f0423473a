// A row of pixels copied 64 bytes a step: glibc's memcpy starts its string
// copy slowly on rows of a few thousand bytes, the painters' usual length.
// The rows must not overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline void copyRowBytes(const std::uint8_t* __restrict s, std::uint8_t* __restrict d, std::size_t n)
{
    // Four 16-byte moves a step, all loads ahead of the stores.
    typedef std::uint8_t Run __attribute__((vector_size(16)));
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        Run run[4];
        std::memcpy(&run[0], s + i, 16);
        std::memcpy(&run[1], s + i + 16, 16);
        std::memcpy(&run[2], s + i + 32, 16);
        std::memcpy(&run[3], s + i + 48, 16);
        std::memcpy(d + i, &run[0], 16);
        std::memcpy(d + i + 16, &run[1], 16);
        std::memcpy(d + i + 32, &run[2], 16);
        std::memcpy(d + i + 48, &run[3], 16);
    }
    std::memcpy(d + i, s + i, n - i);
}
