// One text effect as the glyph effect code needs it: the weighted pixel map
// (kernel) with its size and anchor, and the cut-out switch. The pixel map is
// shared with the registry entry it comes from, so a definition stays whole
// while a glyph is being rendered even if the entry is replaced meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct GfEffectDef {
    std::int32_t startX = 0; // anchor column, counted from 1
    std::int32_t startY = 0; // anchor row, counted from 1
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;
    std::int32_t cutout = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> pixelMap;
};
