/*
 * Turns a glyph at a pen position into one drawGlyphBitmap call, in the text colour for the glyph
 * and the effect colour for its effect. The setters fold opacity into the colour's alpha, and an
 * alpha of 0 switches that pass off. The caret is an ordinary glyph drawn the same way where its
 * column and line match.
 */
#include "graphics/GfText.h"

namespace {

constexpr std::uint32_t c_caretCharacter = '_';

GfRgb scaledAlpha(GfRgb colour, std::uint8_t opacity)
{
    // Alpha 255 at opacity 128 gives 32640 >> 8 = 127.
    std::uint32_t alpha = ((colour >> 24) * opacity) >> 8;
    return (colour & 0x00FFFFFF) | alpha << 24;
}

// Windows-1252 for 0x80 to 0x9F; 0 where it assigns nothing.
constexpr std::uint16_t c_windows1252[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

} // namespace

GfText::GfText() = default;

GfText::~GfText() = default;

std::uint32_t GfText::mapWindows1252(std::uint32_t c)
{
    if (c < 0x80 || c > 0x9F)
        return c;
    // 0x80 becomes 0x20AC; 0x81 has a 0 entry and comes back as 0x81.
    std::uint16_t mapped = c_windows1252[c - 0x80];
    return mapped ? mapped : c;
}

void GfText::setTextColor(GfRgb colour, std::uint8_t opacity)
{
    m_textColor = scaledAlpha(colour, opacity);
    m_effectColor = 0;
}

void GfText::setEffectColor(GfRgb colour, std::uint8_t opacity)
{
    m_effectColor = scaledAlpha(colour, opacity);
}

std::int32_t GfText::justify(std::uint32_t flags, std::uint32_t startFlag, std::uint32_t endFlag, std::int32_t start,
    std::int32_t end, std::int32_t extent)
{
    // The start flag wins when both are set.
    if (flags & startFlag)
        return start + c_margin;
    if (flags & endFlag)
        return end - c_margin - extent;
    // end is inclusive, hence the + 1: from 0 to 99, an extent of 40 starts at 30. A longer extent
    // starts before start, 120 at -10.
    return start + ((end + 1 - start) - extent) / 2;
}

std::int32_t GfText::getLineHeight() const
{
    return hasValidFont() ? m_font->getLineHeight() : 0;
}

void GfText::drawGlyphBitmap(
    std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const std::uint8_t*, GfRgb)
{
}

void GfText::drawGlyph(std::int32_t x, std::int32_t y, const GfGlyph* glyph)
{
    if (!glyph || (m_textColor >> 24) == 0)
        return;
    // m_top counts upwards from the baseline: baseline 20 and top 12 put the first row at 8.
    drawGlyphBitmap(x + glyph->m_left, y - glyph->m_top, glyph->m_width, glyph->m_rows, glyph->m_pitch,
        glyph->coverage(), m_textColor);
}

void GfText::drawGlyphEffect(std::int32_t x, std::int32_t y, const GfGlyph* glyph)
{
    const GfEffect* effect = glyph ? glyph->effect() : nullptr;
    if (!effect || (m_effectColor >> 24) == 0)
        return;
    drawGlyphBitmap(x + effect->m_left, y - effect->m_top, effect->m_width, effect->m_rows, effect->m_pitch,
        effect->bytes(), m_effectColor);
}

void GfText::drawCaret(std::int32_t column, std::int32_t line, std::int32_t x, std::int32_t y)
{
    if (!hasValidFont() || column != m_caretColumn || line != m_caretLine)
        return;
    // The reference holds the glyph until drawGlyph has returned.
    GfGlyphRef caret = m_font->getGlyph(m_font->mapCharToGlyph(c_caretCharacter), m_textEffect);
    drawGlyph(x, y, caret.get());
}

void GfText::drawEmptyCaret()
{
    if (!hasValidFont() || !m_caretVisible)
        return;
    std::int32_t ascent = m_font->getAscent();
    // drawCaret compares the line with m_caretLine, so at most one of these two calls draws. With
    // ascent 12 and line height 16 the baselines are 12 and 28.
    drawCaret(0, 0, 0, ascent);
    drawCaret(0, 1, 0, ascent + m_font->getLineHeight());
}
