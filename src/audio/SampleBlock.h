// Decoded samples handed from a player to the PCM output: 8-bit data as
// unsigned values 0..255, 16-bit data as signed values; right is used for
// two channels only.
#pragma once

#include <cstdint>

struct SampleBlock {
    static constexpr uint16_t c_maxFrames = 8096;

    uint32_t sampleRate = 0;
    uint16_t channels = 1;
    uint16_t length = 0;
    int32_t left[c_maxFrames];
    int32_t right[c_maxFrames];
};
