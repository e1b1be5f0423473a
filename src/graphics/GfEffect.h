// The effect bitmap of one glyph: the glyph's coverage spread through the
// weighted pixel map of a text effect (the largest weighted coverage any
// glyph pixel gives each effect pixel), optionally with the glyph's own area
// cut out. Drawn in the effect colour under the glyph.
//
// Definitions come from project files: a pixel map that does not match its
// stated size, or an anchor far outside it, gives an empty effect with a log
// line, and no read or write leaves the pixel map, the glyph or the effect.
#pragma once

#include "graphics/GfEffectDef.h"
#include "graphics/GfGlyphBytes.h"

#include <cstdint>

class GfGlyph;

class GfEffect {
public:
    // Anchors beyond this distance from the map are taken as corrupt.
    static constexpr std::int32_t c_maxAnchor = 4096;

    GfEffect();
    GfEffect(const GfEffect&) = delete;
    GfEffect& operator=(const GfEffect&) = delete;

    // Rebuilds the effect of glyph from the installed effect source's
    // definition of number.
    void create(const GfGlyph& glyph, std::uint32_t number);
    // The same from a definition at hand.
    void create(const GfGlyph& glyph, const GfEffectDef& def);
    // Frees the bytes and, for n > 0, allocates n; false when that fails.
    bool sizeBuffer(std::int64_t n);
    void clear();

    const std::uint8_t* bytes() const { return m_bytes.get(); }

    std::int32_t m_size; // own size plus rows x pitch with bytes
    std::int32_t m_left = 0;
    std::int32_t m_top = 0;
    std::int32_t m_rows = 0;
    std::int32_t m_width = 0;
    std::int32_t m_pitch = 0;

private:
    static bool usable(const GfEffectDef& def);
    void dilate(const GfGlyph& glyph, const GfEffectDef& def);
    void cutOut(const GfGlyph& glyph, const GfEffectDef& def);

    GfGlyphBytes m_bytes;
};
