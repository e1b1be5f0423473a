// The text half of every painter: the text drawing state (font, text effect
// number, text and effect colours, caret) and two sets of operations on wide
// strings.
//
// Drawing: layout lays a text out in a rectangle (paragraphs split at line
// separators, bidirectional order, complex-script shaping and line breaking
// through GfParagraphLayout), justifies it, and draws every glyph through
// drawGlyphBitmap, the effect pass first when an effect is set. drawing
// wraps at the rectangle's width less 4.
//
// Measuring and editing: a simpler line model that word-wraps greedily by
// glyph advances at the width less 8, used to count lines, cut a text into
// lines, find the caret and size a text. The two sets share no line breaker.
//
// The painters derive from it and supply drawGlyphBitmap; this class reaches
// no pixels itself. One object is used by one thread at a time; fonts and
// glyphs are shared and stay alive while a call uses them.
#pragma once

#include "base/GfString.h"
#include "graphics/GfFont.h"
#include "graphics/GfGlyph.h"
#include "graphics/GfLayoutCache.h"
#include "graphics/GfParagraphLayout.h"
#include "graphics/GfPoint.h"
#include "graphics/GfRect.h"
#include "graphics/GfRgb.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GfText {
public:
    // Justification flags of layout and getTextRect.
    enum : std::uint32_t { AlignLeft = 0x01, AlignRight = 0x02, AlignTop = 0x10, AlignBottom = 0x20 };
    static constexpr std::int32_t c_margin = 4;

    GfText();
    virtual ~GfText();
    GfText(const GfText&) = delete;
    GfText& operator=(const GfText&) = delete;

    // The painters' pixel operation: coverage rows (pitch bytes apart) in
    // colour with the top-left corner at x, y. Does nothing here.
    virtual void drawGlyphBitmap(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
        std::int32_t pitch, const std::uint8_t* coverage, GfRgb colour);
    // The glyph at pen position x on baseline y, in the text colour.
    virtual void drawGlyph(std::int32_t x, std::int32_t y, const GfGlyph* glyph);
    // The glyph's effect at the same place, in the effect colour.
    virtual void drawGlyphEffect(std::int32_t x, std::int32_t y, const GfGlyph* glyph);

    // Alpha scaled by opacity ((alpha x opacity) >> 8); the effect colour
    // becomes 0, so set it after the text colour.
    void setTextColor(GfRgb colour, std::uint8_t opacity);
    void setEffectColor(GfRgb colour, std::uint8_t opacity);
    GfRgb getTextColor() const { return m_textColor; }
    GfRgb getEffectColor() const { return m_effectColor; }

    std::int32_t getLineHeight() const;
    std::int32_t getTextWidth(const GfWideString& text);
    std::int32_t countLines(const GfRect& rect, const GfWideString& text, bool wrap);
    std::int32_t getLine(const GfRect& rect, const GfWideString& text, bool wrap, std::int32_t line, GfWideString& out);
    std::int32_t getTruncateLength(const GfRect& rect, const GfWideString& text, bool wrap, std::int32_t line);
    GfPoint getCursorPosition(
        const GfRect& rect, const GfWideString& text, bool wrap, std::int32_t column, std::int32_t line);
    std::int32_t measureText(const GfRect& rect, const GfWideString& text, bool wrap, GfRect* size);
    GfRect getTextRect(
        const GfRect& rect, std::uint32_t flags, GfPoint origin, bool wrap, const GfWideString& text, GfRect* size);
    void layout(const GfRect& rect, std::uint32_t flags, GfPoint origin, bool wrap, const GfWideString& text,
        const GfPoint* offset);

    // Codes 0x80 to 0x9F as Windows-1252 has them; all else unchanged.
    static std::uint32_t mapWindows1252(std::uint32_t c);

    // Set directly by the callers; the font is shared with the font list.
    std::shared_ptr<GfFont> m_font;
    std::uint8_t m_textEffect = 0;
    std::int32_t m_caretColumn = 0;
    std::int32_t m_caretLine = 0;
    std::int32_t m_caretVisible = 0;

protected:
    bool hasValidFont() const { return m_font && m_font->isValid(); }
    // Where text of extent pixels starts between start and end (inclusive):
    // the margin after start with startFlag, before end with endFlag, else
    // centred.
    static std::int32_t justify(std::uint32_t flags, std::uint32_t startFlag, std::uint32_t endFlag, std::int32_t start,
        std::int32_t end, std::int32_t extent);

private:
    // Measuring model.
    std::int32_t advanceOf(std::uint32_t c);
    std::int32_t kerningOf(std::uint32_t previous, std::uint32_t c);
    static std::int32_t wrapLimit(const GfRect& rect) { return rect.right - 7 - rect.left; }

    // Drawing.
    using LinePieces = std::vector<GfLayoutCache::Lines>;
    bool layOut(GfFont& font, const GfWideString& text, std::int32_t width, LinePieces& pieces);
    void drawLines(GfFont& font, const LinePieces& pieces, const GfRect& rect, std::uint32_t flags, GfPoint origin,
        GfPoint offset);
    void drawRun(
        const GfTextRun& run, const GfGlyph* const* glyphs, std::int32_t x, std::int32_t baseline, std::int32_t line);
    void drawCaret(std::int32_t column, std::int32_t line, std::int32_t x, std::int32_t y);
    void drawEmptyCaret();

    GfRgb m_textColor = 0;
    GfRgb m_effectColor = 0;
    std::u16string m_chars; // the text being laid out
    // The glyphs of the lines being drawn: their ids, the glyphs held for the
    // call and one pointer per id.
    std::vector<std::uint32_t> m_glyphIds;
    std::vector<GfGlyphRef> m_heldGlyphs;
    std::vector<const GfGlyph*> m_glyphs;
};
