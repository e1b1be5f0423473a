// One text effect of the drawing-resource file: its number and name, the
// kernel (a small 8-bit coverage map) with its size and anchor, and whether
// the glyph's own area is cut out of the effect.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"

#include <cstdint>
#include <memory>
#include <vector>

class EffectEntry {
public:
    // Element ids of an effect record.
    enum : int { NameId = 2, NumberId, StartXId, StartYId, WidthId, HeightId, CutoutId, PixelMapId };
    // Largest kernel kept: the element text holds at most 16383 hex digits,
    // so a larger map could only be zeros.
    static constexpr std::int64_t c_maxPixelMap = 8192;

    EffectEntry() = default;
    virtual ~EffectEntry() = default;
    EffectEntry(const EffectEntry&) = delete;
    EffectEntry& operator=(const EffectEntry&) = delete;

    // One child element of an effect element; true for every id.
    bool setAttribute(int id, const char* text, const XmlAttributes* attributes);
    // A fresh zeroed map of bytes bytes (none for 0 or less).
    void allocPixelMap(std::int64_t bytes);
    void realize() { }

    std::uint32_t m_number = 0;
    GfString m_name;
    std::int32_t m_startX = 0;
    std::int32_t m_startY = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_pitch = 0;
    std::int32_t m_cutout = 0;
    // Shared with the glyph effect code while it renders (null until read).
    std::shared_ptr<std::vector<std::uint8_t>> m_pixelMap;

private:
    void decodePixelMap(const char* text);
};
