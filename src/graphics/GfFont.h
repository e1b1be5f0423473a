// One font at one pixel size: a FreeType face opened from a font file, the
// metrics and font tables the text layout reads, and the gateway through
// which text code obtains rendered glyphs (GfFont::getGlyph), each rendered
// once per face, size and text effect while the glyph cache holds it.
//
// The font list makes one per font entry: construct with the font number,
// setFontFile, then setSize. Characters map through the font's own cmap
// (CMAPMapper) when it has a Microsoft Unicode subtable, else through
// FreeType with the 0xF000 alias of symbol fonts.
//
// FreeType is not re-entrant: every face access, glyph render and glyph
// cache request runs under the font engine's one library lock. Glyphs and
// tables leave a font as shared references that stay valid after the lock
// is given back, and a font shared with the drawing thread (std::shared_ptr)
// lives until its last user lets it go.
#pragma once

#include "base/GfString.h"
#include "graphics/CMAPMapper.h"
#include "graphics/GfGlyph.h"
#include "graphics/GfLayoutCache.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

class GfFontEngine;
class GfFontShaper;
struct FT_FaceRec_;

using GfFontTable = std::vector<std::uint8_t>;
using GfFontTableRef = std::shared_ptr<const GfFontTable>;

struct GfFontPoint {
    float fX = 0.0f;
    float fY = 0.0f;
};

class GfFont {
public:
    // Sfnt tables kept per font.
    static constexpr std::size_t c_maxTables = 5;
    // Pixel sizes outside 1 .. c_maxSize (outside input from font files) are
    // refused: the font keeps zero metrics.
    static constexpr std::int32_t c_maxSize = 1024;
    // Glyph numbers above this are the layout's deleted-glyph marks.
    static constexpr std::uint32_t c_lastGlyph = 0xFFFD;

    explicit GfFont(std::int32_t fontNumber);
    virtual ~GfFont();
    GfFont(const GfFont&) = delete;
    GfFont& operator=(const GfFont&) = delete;

    void setFontFile(const GfString& path, std::int32_t faceIndex);
    void setSize(std::int32_t size);

    // The cached or newly rendered glyph of index glyph with text effect
    // effect (0 = none); an unrenderable glyph is an empty one. Never null
    // unless memory runs out.
    GfGlyphRef getGlyph(std::uint32_t glyph, std::uint8_t effect);
    // getGlyph of count glyphs under one lock: out[i] (out resized to count)
    // is the glyph of glyphs[i], never null. A text repeats few glyphs many
    // times, so each distinct one is looked up once and held in held, which
    // must be kept as long as out is used.
    void getGlyphs(const std::uint32_t* glyphs, std::size_t count, std::uint8_t effect, std::vector<GfGlyphRef>& held,
        std::vector<const GfGlyph*>& out);
    // Kerning of two characters in whole pixels.
    std::int32_t getKerning(std::uint32_t left, std::uint32_t right);
    // The whole sfnt table of tag, or null; from the table cache.
    GfFontTableRef getFontTable(std::uint32_t tag);
    std::int32_t getUnitsPerEM() const { return m_unitsPerEm; }
    std::uint32_t mapCharToGlyph(std::uint32_t character);
    // mapCharToGlyph of count characters under one lock (strides in bytes, as
    // the shaper passes them); how many mapped before the first without a glyph.
    unsigned mapCharsToGlyphs(
        unsigned count, const std::uint32_t* chars, unsigned charStride, std::uint32_t* glyphs, unsigned glyphStride);
    // (advance of the glyph, 0); (0, 0) for the deleted-glyph marks.
    void getGlyphAdvance(std::uint32_t glyph, GfFontPoint& point);
    // The advances of count glyphs under one lock, in 1/64 pixels (strides in bytes).
    void getGlyphAdvances(unsigned count, const std::uint32_t* glyphs, unsigned glyphStride, std::int32_t* advances,
        unsigned advanceStride);
    bool getGlyphPoint(std::uint32_t glyph, std::int32_t pointNumber, GfFontPoint& point);
    float getXPixelsPerEm() const { return static_cast<float>(m_size); }
    float getYPixelsPerEm() const { return static_cast<float>(m_size); }
    float getScaleFactorX() const { return 1.0f; }
    float getScaleFactorY() const { return 1.0f; }
    std::int32_t getAscent() const { return m_ascent; }
    std::int32_t getDescent() const { return m_descent; }
    std::int32_t getLeading() const { return m_leading; }
    std::int32_t getLineHeight() const { return m_lineHeight; }

    // Reads a whole table from the face (caller holds the library lock).
    GfFontTableRef readFontTable(std::uint32_t tag);
    // Builds the character mapper; 0 when one was made, else 2.
    int createCharMapper();

    std::int32_t getSize() const { return m_size; }
    std::int32_t getFontNumber() const { return m_fontNumber; }
    std::int32_t getLoadError() const { return m_loadError; }
    // Text code treats a font with a load error as absent.
    bool isValid() const { return m_loadError == 0; }
    bool hasKerning() const { return m_kerning != 0; }
    std::size_t cachedTableCount();

    // The HarfBuzz face and font of this font at its size, made on first use;
    // null without a sized face. Shared, so a layout keeps it to its end.
    std::shared_ptr<GfFontShaper> getShaper();
    // The lines this font laid out last (see GfLayoutCache).
    GfLayoutCache& layoutCache() { return m_layouts; }

private:
    void closeFace();
    std::uint32_t freeTypeCharIndex(std::uint32_t character);
    // mapCharToGlyph with the library lock held.
    std::uint32_t charToGlyphLocked(std::uint32_t character);
    template <class T> static T* strided(T* p, unsigned stride)
    {
        using Byte = std::conditional_t<std::is_const_v<T>, const std::uint8_t, std::uint8_t>;
        return reinterpret_cast<T*>(reinterpret_cast<Byte*>(p) + stride);
    }
    void newGlyphNumber();
    std::int32_t fontIdOf(std::uint8_t effect);
    // getGlyph with the library lock held.
    GfGlyphRef glyphLocked(std::uint32_t glyph, std::uint8_t effect);

    std::int32_t m_size = 0;
    std::int32_t m_unitsPerEm = 0;
    std::int32_t m_leading = 0;
    std::unique_ptr<CMAPMapper> m_charMapper;
    GfFontEngine* m_engine;
    FT_FaceRec_* m_face = nullptr;
    std::int32_t m_fontNumber;
    std::int32_t m_loadError = 0;
    std::int32_t m_ascent = 0;
    std::int32_t m_descent = 0;
    std::int32_t m_lineHeight = 0;
    std::int32_t m_kerning = 0;
    std::map<std::uint32_t, GfFontTableRef> m_tables;

    // Names this face at this size in the glyph keys (see GfFontEngine).
    std::int32_t m_glyphNumber = 0;
    // The engine's font id of (glyph number, effect), 0 until asked; kept
    // under the library lock and valid for one epoch of the engine's ids.
    std::array<std::int32_t, 256> m_fontIds {};
    std::uint32_t m_fontIdEpoch = 0;
    std::uint32_t m_glyphCount = 0;
    std::int32_t m_hbScaleX = 0; // 26.6 pixels per em as FreeType scales
    std::int32_t m_hbScaleY = 0;
    std::shared_ptr<GfFontShaper> m_shaper;
    GfLayoutCache m_layouts;
};
