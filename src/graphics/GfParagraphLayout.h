// The text layout of one paragraph: bidirectional text (ICU's bidi), complex
// script shaping (HarfBuzz through the font's GfFontShaper) and line breaking
// at ICU's line-break opportunities, with one font over the whole paragraph.
//
// A paragraph is split once into logical items (one bidi level and one
// script each) and shaped item by item. Lines are asked for in order with a
// width: the glyphs that fit are taken in logical order, and the line ends at
// the last break opportunity before the first glyph that does not fit
// (white space hangs in the margin); a word wider than the line is cut where
// it stops fitting. Each line is then reordered visually (ICU's rules for the
// line, trailing white space at the paragraph level) and every part of an
// item that a line cuts is shaped again for that line; an item the line takes
// whole keeps its shaping. A width of 0 or less makes the paragraph one line.
//
// Not thread-safe; a layout belongs to the call that made it. The font must
// outlive it.
#pragma once

#include "graphics/GfTextLine.h"

#include <hb.h>
#include <unicode/ubidi.h>

#include <cstdint>
#include <memory>
#include <vector>

class GfFont;
class GfFontShaper;

class GfParagraphLayout {
public:
    // Bidi paragraph levels: 0xFE and 0xFF take the level from the first
    // strong character (left-to-right and right-to-left when there is none).
    static constexpr std::uint8_t c_defaultLtr = UBIDI_DEFAULT_LTR;

    // Null when the layout fails (bidi error, no shaper for the font).
    static std::unique_ptr<GfParagraphLayout> create(
        GfFont& font, const char16_t* chars, std::int32_t count, std::uint8_t paragraphLevel);
    ~GfParagraphLayout();
    GfParagraphLayout(const GfParagraphLayout&) = delete;
    GfParagraphLayout& operator=(const GfParagraphLayout&) = delete;

    std::uint8_t getParagraphLevel() const { return m_level; }
    // Starts the lines again from the first character.
    void reflow() { m_lineEnd = 0; }
    // The next line no wider than width pixels where breaks allow; false when
    // the paragraph has no characters left.
    bool nextLine(float width, GfTextLine& line);

private:
    struct Item {
        Item(std::int32_t s, std::int32_t l, bool rtl, hb_script_t sc)
            : start(s)
            , limit(l)
            , rightToLeft(rtl)
            , script(sc)
        {
        }
        std::int32_t start;
        std::int32_t limit;
        bool rightToLeft;
        hb_script_t script;
        bool shaped = false;
        std::vector<std::uint32_t> glyphs;
        std::vector<std::int32_t> clusters;
        std::vector<hb_glyph_position_t> positions;
    };

    GfParagraphLayout(GfFont& font, std::shared_ptr<GfFontShaper> shaper, const char16_t* chars, std::int32_t count);
    bool analyse(std::uint8_t paragraphLevel);
    void splitByScript(std::int32_t start, std::int32_t limit, bool rightToLeft);
    void shape(Item& item, std::int32_t start, std::int32_t limit, bool rightToLeft) const;
    void measureCharacters();
    std::int32_t breakBefore(std::int32_t character);
    std::int32_t nextCluster(std::int32_t character) const;
    bool buildLine(std::int32_t start, std::int32_t limit, GfTextLine& line);
    void addPiece(Item& item, std::int32_t start, std::int32_t limit, bool rightToLeft, GfTextLine& line);

    GfFont& m_font;
    std::shared_ptr<GfFontShaper> m_shaper;
    const char16_t* m_chars;
    std::int32_t m_count;
    std::uint8_t m_level = c_defaultLtr;
    UBiDi* m_bidi = nullptr;
    UBiDi* m_lineBidi = nullptr;
    std::vector<Item> m_items;
    // Per character: its cluster's advance on the first character of a
    // cluster, 0 on the others; filled the first time a line must fit a width.
    std::vector<float> m_advances;
    std::vector<bool> m_clusterStart;
    std::int32_t m_lineEnd = 0;
};
