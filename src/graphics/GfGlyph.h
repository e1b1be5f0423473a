// One rendered glyph: advance, bearings and 8-bit coverage (0 empty, 255
// full), and the effect bitmap of a text effect when it was rendered with
// one. A glyph is built once, when a font renders it, and never changes after
// it is handed out: the glyph cache and every caller that draws or measures
// with it share it (GfGlyphRef), so a glyph the cache evicts while the
// drawing thread still draws it stays whole until that drawing is done.
#pragma once

#include "graphics/GfEffect.h"
#include "graphics/GfGlyphBytes.h"

#include <cstdint>
#include <memory>

struct FT_GlyphSlotRec_;

class GfGlyph {
public:
    GfGlyph();
    ~GfGlyph();
    GfGlyph(const GfGlyph&) = delete;
    GfGlyph& operator=(const GfGlyph&) = delete;

    // Copies a rendered FreeType glyph slot; a slot in any other format than
    // a bitmap (or a bitmap that is not 8-bit or 1-bit) leaves the glyph empty.
    void setBitmap(const FT_GlyphSlotRec_& slot);
    // The same from coverage rows at hand (pitch bytes apart).
    void setBitmap(std::int32_t advance, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t rows,
        std::int32_t pitch, const std::uint8_t* coverage);
    // 0 removes the effect; any other number rebuilds it from its definition.
    void setEffect(std::uint32_t number);
    void clear();
    // Frees the coverage and, for n > 0, allocates n bytes; false on failure.
    bool sizeBuffer(std::int64_t n);

    const std::uint8_t* coverage() const { return m_coverage.get(); }
    const GfEffect* effect() const { return m_effect.get(); }
    // Bytes the glyph counts for in the glyph cache.
    std::uint32_t cacheSize() const { return m_cacheSize; }

    std::int32_t m_advance = 0; // whole pixels
    std::int32_t m_left = 0; // x of the first column relative to the pen
    std::int32_t m_top = 0; // rows from the first row up to the baseline
    std::int32_t m_rows = 0;
    std::int32_t m_width = 0;
    std::int32_t m_pitch = 0;

private:
    void updateCacheSize();

    GfGlyphBytes m_coverage;
    std::unique_ptr<GfEffect> m_effect;
    std::uint32_t m_cacheSize;
};

using GfGlyphRef = std::shared_ptr<const GfGlyph>;
