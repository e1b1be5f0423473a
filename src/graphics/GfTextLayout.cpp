// GfText::layout: paragraphs, lines, justification and the glyph passes.
#include "graphics/GfText.h"

namespace {

constexpr char16_t c_lineFeed = 0x0A;
constexpr char16_t c_return = 0x0D;
constexpr char16_t c_lineSeparator = 0x2028;
constexpr char16_t c_paragraphSeparator = 0x2029;
constexpr char16_t c_blank = 0x20;
constexpr char16_t c_replacement = 0xFFFD;

bool separator(char16_t c)
{
    return c == c_lineFeed || c == c_return || c == c_lineSeparator || c == c_paragraphSeparator;
}

// The text as UTF-16 for the layout, each character through the 1252 map.
// Surrogate units already in the text pass unchanged, so a text that holds
// UTF-16 pairs keeps them.
std::u16string utf16Of(const GfWideString& text)
{
    std::u16string out;
    out.reserve(text.size() + 1);
    for (wchar_t raw : text) {
        std::uint32_t c = GfText::mapWindows1252(static_cast<std::uint32_t>(raw));
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else if (c <= 0x10FFFF) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(c_replacement);
        }
    }
    return out;
}

} // namespace

// One paragraph per separated stretch of text. A separator that stands
// alone (two in a row, a lone carriage return) becomes a blank line; a
// carriage return and line feed count as one; a final line feed leaves an
// empty last line. The lines go into pieces in order: all in one for a text
// the font's layout cache keeps whole, one piece per paragraph for a longer
// one, whose paragraphs the cache keeps.
bool GfText::layOut(GfFont& font, const GfWideString& text, std::int32_t width, LinePieces& pieces)
{
    GfLayoutCache& cache = font.layoutCache();
    const std::uint64_t generation = cache.generation();
    const bool whole = text.size() <= GfLayoutCache::c_maxChars;
    const float lineWidth = width < 1 ? 0.0f : static_cast<float>(width - c_margin);
    std::vector<GfTextLine> wholeLines;
    std::uint8_t level = GfParagraphLayout::c_defaultLtr;
    m_chars = utf16Of(text);
    const std::size_t end = m_chars.size(); // m_chars[end] reads the terminating 0
    auto at = [&](std::size_t i) { return i < end ? m_chars[i] : u'\0'; };
    // The first paragraph with text of its own (not a blank line) sets the
    // direction of all that follow.
    auto make = [&](std::size_t start, std::size_t limit, bool blankLine) {
        const std::u16string_view chars(m_chars.data() + start, limit - start);
        GfLayoutCache::Paragraph laid;
        if (!whole)
            laid = cache.findParagraph(chars, level, width);
        if (!laid.lines) {
            auto paragraph
                = GfParagraphLayout::create(font, chars.data(), static_cast<std::int32_t>(chars.size()), level);
            if (!paragraph)
                return false;
            std::vector<GfTextLine> lines;
            GfTextLine line;
            while (paragraph->nextLine(lineWidth, line))
                (whole ? wholeLines : lines).push_back(std::move(line));
            laid.level = paragraph->getParagraphLevel();
            if (!whole) {
                laid.lines = std::make_shared<const std::vector<GfTextLine>>(std::move(lines));
                cache.insertParagraph(chars, level, width, laid, generation);
            }
        }
        if (!whole)
            pieces.push_back(std::move(laid.lines));
        if (!blankLine && level == GfParagraphLayout::c_defaultLtr)
            level = laid.level;
        return true;
    };

    std::size_t p = 0;
    while (at(p) != 0) {
        std::size_t s = p;
        while (s < end && !separator(m_chars[s]))
            ++s;
        std::size_t q;
        if (s == p) {
            m_chars[p] = c_blank;
            if (!make(p, p + 1, true))
                return false;
            q = p + 1;
        } else {
            if (!make(p, s, false))
                return false;
            q = s;
        }
        char16_t c = at(q);
        if (c == 0)
            break;
        bool skippedFeed = false;
        if (c == c_return && at(q + 1) == c_lineFeed) {
            q += 2;
            skippedFeed = true;
        } else if (c == c_lineFeed) {
            q += 1;
            skippedFeed = true;
        } else {
            p = q; // a lone separator: an empty line next
            continue;
        }
        if (at(q) == 0) {
            if (!skippedFeed)
                break;
            m_chars[q - 1] = c_blank;
            p = q - 1;
            continue;
        }
        p = q;
    }
    m_chars.clear();
    if (whole) {
        auto lines = std::make_shared<const std::vector<GfTextLine>>(std::move(wholeLines));
        cache.insert(text, width, lines, generation);
        pieces.push_back(std::move(lines));
    }
    return true;
}

void GfText::layout(
    const GfRect& rect, std::uint32_t flags, GfPoint origin, bool wrap, const GfWideString& text, const GfPoint* offset)
{
    std::shared_ptr<GfFont> font = m_font; // alive to the end of the call
    if (!font || !font->isValid())
        return;
    if (text.empty()) {
        drawEmptyCaret();
        return;
    }
    const std::int32_t width = wrap ? rect.right + 1 - rect.left : 0;
    LinePieces pieces;
    if (GfLayoutCache::Lines laidOut = font->layoutCache().find(text, width)) {
        pieces.push_back(std::move(laidOut));
    } else if (!layOut(*font, text, width, pieces)) {
        m_chars.clear();
        return;
    }
    drawLines(*font, pieces, rect, flags, origin, offset ? *offset : GfPoint {});
}

void GfText::drawLines(
    GfFont& font, const LinePieces& pieces, const GfRect& rect, std::uint32_t flags, GfPoint origin, GfPoint offset)
{
    // Every glyph of the lines under one lock of the font.
    std::size_t lineCount = 0;
    m_glyphIds.clear();
    for (const GfLayoutCache::Lines& piece : pieces) {
        lineCount += piece->size();
        for (const GfTextLine& line : *piece)
            for (const GfTextRun& run : line.runs)
                m_glyphIds.insert(m_glyphIds.end(), run.glyphs.begin(), run.glyphs.end());
    }
    font.getGlyphs(m_glyphIds.data(), m_glyphIds.size(), m_textEffect, m_heldGlyphs, m_glyphs);

    const auto lines = static_cast<std::int32_t>(std::max<std::size_t>(lineCount, 1));
    const std::int32_t lineHeight = font.getLineHeight();
    std::int32_t top = flags == 0 ? origin.y + offset.y
                                  : justify(flags, AlignTop, AlignBottom, rect.top, rect.bottom, lines * lineHeight);
    std::int32_t baseline = top + font.getAscent();
    const GfGlyph* const* glyphs = m_glyphs.data();
    std::int32_t index = 0;
    for (const GfLayoutCache::Lines& piece : pieces) {
        for (const GfTextLine& line : *piece) {
            std::int32_t x = flags == 0 ? origin.x + offset.x
                                        : justify(flags, AlignLeft, AlignRight, rect.left, rect.right, line.getWidth());
            for (const GfTextRun& run : line.runs) {
                drawRun(run, glyphs, x, baseline, index);
                glyphs += run.getGlyphCount();
            }
            baseline += lineHeight;
            ++index;
        }
    }
    m_glyphs.clear();
    m_heldGlyphs.clear();
    if (m_caretVisible)
        drawCaret(0, lines, 0, baseline);
}

void GfText::drawRun(
    const GfTextRun& run, const GfGlyph* const* glyphs, std::int32_t x, std::int32_t baseline, std::int32_t line)
{
    const bool effectPass = m_textEffect != 0 && m_effectColor != 0;
    for (int pass = effectPass ? 0 : 1; pass < 2; ++pass) {
        for (std::int32_t j = 0; j < run.getGlyphCount(); ++j) {
            auto gx = static_cast<std::int32_t>(static_cast<float>(x) + run.x(j));
            auto gy = static_cast<std::int32_t>(static_cast<float>(baseline) - run.y(j));
            if (m_caretVisible)
                drawCaret(j, line, gx, baseline);
            if (pass == 0)
                drawGlyphEffect(gx, gy, glyphs[j]);
            else
                drawGlyph(gx, gy, glyphs[j]);
        }
    }
    if (m_caretVisible)
        drawCaret(run.getGlyphCount(), line,
            static_cast<std::int32_t>(static_cast<float>(x) + run.x(run.getGlyphCount())), baseline);
}
