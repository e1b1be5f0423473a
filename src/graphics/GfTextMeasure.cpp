// The measuring model of GfText: lines wrap greedily at the last blank once
// the glyph advances reach the rectangle's width less 8.
#include "graphics/GfText.h"

#include <algorithm>

namespace {

constexpr std::uint32_t c_tab = 9;
constexpr std::uint32_t c_lineFeed = 10;
constexpr std::uint32_t c_blank = 32;

// A character as the model sees it: mapped, a tab is a blank.
std::uint32_t modelChar(wchar_t raw)
{
    // A carriage return stays 13 and so is not printable: it adds no width, but as the previous
    // character it stops kerning across it.
    std::uint32_t c = GfText::mapWindows1252(static_cast<std::uint32_t>(raw));
    return c == c_tab ? c_blank : c;
}

bool printable(std::uint32_t c)
{
    return c >= c_blank;
}

} // namespace

// Uses m_font unchecked, so callers test hasValidFont first. A character whose glyph cannot be had
// takes no room.
std::int32_t GfText::advanceOf(std::uint32_t c)
{
    GfGlyphRef glyph = m_font->getGlyph(m_font->mapCharToGlyph(c), m_textEffect);
    return glyph ? glyph->m_advance : 0;
}

// The scans start with previous at 0, which is not printable, so the first character gets no
// kerning; nor does one that follows a line feed.
std::int32_t GfText::kerningOf(std::uint32_t previous, std::uint32_t c)
{
    return printable(previous) ? m_font->getKerning(previous, c) : 0;
}

// Adds up the whole text as one row: a line feed adds nothing and does not start again at 0. For
// the widest of several lines, measureText passes them in one by one from getLine.
std::int32_t GfText::getTextWidth(const GfWideString& text)
{
    if (!hasValidFont())
        return 0;
    std::int32_t width = 0;
    std::uint32_t previous = 0;
    for (wchar_t raw : text) {
        std::uint32_t c = modelChar(raw);
        if (printable(c))
            width += advanceOf(c) + kerningOf(previous, c);
        previous = c;
    }
    return width;
}

// Counts lines by the same greedy scan that getLine uses to fetch one. With a limit of 40 and
// advances of 10, "a bcd" reaches 40 at c, goes back to the blank at index 1 and counts b, c and d
// again from 0, which gives 2 lines.
std::int32_t GfText::countLines(const GfRect& rect, const GfWideString& text, bool wrap)
{
    if (!hasValidFont())
        return 0;
    if (!wrap) {
        std::int32_t lines = 1;
        for (wchar_t raw : text)
            lines += static_cast<std::uint32_t>(raw) == c_lineFeed;
        return lines;
    }
    const std::int32_t limit = wrapLimit(rect);
    std::int32_t lines = 1;
    std::int32_t width = 0;
    std::uint32_t previous = 0;
    std::size_t breakAt = 0; // the last blank or line feed; 0 = none
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = modelChar(text[i]);
        if (printable(c)) {
            width += advanceOf(c) + kerningOf(previous, c);
            if (c == c_blank)
                breakAt = i;
        } else if (c == c_lineFeed) {
            ++lines;
            breakAt = i;
            width = 0;
        }
        // Runs for a break at a line feed too, so an overlong word right after a feed counts one
        // more line. Clearing breakAt keeps the scan moving forward: the same break cannot be
        // taken twice, and a word with no break before it runs on past the limit.
        if (breakAt != 0 && width >= limit) {
            i = breakAt; // scanning resumes after the break
            breakAt = 0;
            width = 0;
            ++lines;
        } else {
            previous = c;
        }
    }
    return lines;
}

// Lines count from 0, and the result is the length of out. Unwrapped lines keep the raw
// characters; wrapped ones hold mapped characters, with tabs as blanks and control characters left
// out.
std::int32_t GfText::getLine(
    const GfRect& rect, const GfWideString& text, bool wrap, std::int32_t line, GfWideString& out)
{
    out.clear();
    if (!hasValidFont())
        return 0;
    if (!wrap) {
        std::int32_t feeds = 0;
        for (wchar_t raw : text) {
            if (static_cast<std::uint32_t>(raw) == c_lineFeed) {
                if (feeds++ == line)
                    break;
            } else if (feeds == line) {
                out.push_back(raw);
            }
        }
        return static_cast<std::int32_t>(out.size());
    }
    const std::int32_t limit = wrapLimit(rect);
    std::int32_t pending = line; // lines still to pass before the wanted one
    std::int32_t count = 0;
    std::int32_t width = 0;
    std::uint32_t previous = 0;
    std::size_t breakAt = 0;
    std::int32_t breakCount = 0; // what the line holds up to its break; -1 inherited
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = modelChar(text[i]);
        if (c == c_lineFeed) {
            if (pending == 0)
                return count;
            --pending;
            breakAt = i;
            breakCount = -1;
            width = 0;
            previous = c;
            continue;
        }
        if (!printable(c)) {
            previous = c;
            continue;
        }
        width += advanceOf(c) + kerningOf(previous, c);
        if (pending == 0) {
            out.push_back(static_cast<wchar_t>(c));
            ++count;
        }
        if (c == c_blank) {
            breakAt = i;
            // count already includes this blank, hence the 1 taken off when the line is cut here.
            // In "a bcd" the blank sets breakCount to 2, and the overflow at c returns "a" with
            // length 1.
            breakCount = pending == 0 ? count : -1;
        } else if (breakAt != 0 && width >= limit) {
            if (pending == 0) {
                count = breakCount > 0 ? breakCount - 1 : 0; // the blank is dropped
                out.resize(static_cast<std::size_t>(count));
                return count;
            }
            // pending drops before the scan goes back, so the characters after the break are
            // collected on the second pass if their line is the wanted one.
            --pending;
            i = breakAt;
            breakAt = 0;
            width = 0;
        }
        previous = c;
    }
    return count;
}

// Gives the number of characters getLine keeps for that line, not an offset into the text. A line
// past the last gives 0.
std::int32_t GfText::getTruncateLength(const GfRect& rect, const GfWideString& text, bool wrap, std::int32_t line)
{
    if (text.empty() || countLines(rect, text, wrap) <= line)
        return 0;
    GfWideString out;
    return getLine(rect, text, wrap, line, out);
}

// The point is relative to the start of the text; rect serves only for wrapping. A line past the
// end lands just below the last line at x 0, a negative column counts as 0, and a column past the
// line's end stays at its end.
GfPoint GfText::getCursorPosition(
    const GfRect& rect, const GfWideString& text, bool wrap, std::int32_t column, std::int32_t line)
{
    GfPoint point {};
    if (text.empty() || !hasValidFont())
        return point;
    std::int32_t lines = countLines(rect, text, wrap);
    point.y = std::min(line, lines) * m_font->getLineHeight();
    if (line < lines) {
        GfWideString out;
        getLine(rect, text, wrap, line, out);
        if (static_cast<std::size_t>(std::max(column, 0)) < out.size())
            out.resize(static_cast<std::size_t>(std::max(column, 0)));
        point.x = getTextWidth(out);
    }
    return point;
}

std::int32_t GfText::measureText(const GfRect& rect, const GfWideString& text, bool wrap, GfRect* size)
{
    if (!size || !hasValidFont())
        return 0;
    std::int32_t lineHeight = m_font->getLineHeight();
    // Edges are inclusive, so right = left - 1 means no width yet. Either extent at -1 has both
    // filled in: 3 lines of height 20 from top 0 give bottom 59.
    if (size->right - size->left == -1 || size->bottom - size->top == -1) {
        std::int32_t lines = countLines(rect, text, wrap);
        size->bottom = size->top + lines * lineHeight - 1;
        std::int32_t widest = 0;
        if (lines == 1) {
            widest = getTextWidth(text);
        } else {
            GfWideString out;
            for (std::int32_t i = 0; i < lines; ++i) {
                getLine(rect, text, wrap, i, out);
                widest = std::max(widest, getTextWidth(out));
            }
        }
        size->right = size->left - 1 + widest;
        return lines;
    }
    // With a size already set, the result is how many whole lines fit in its height: top 0 and
    // bottom 59 at line height 20 give 3.
    return lineHeight == 0 ? 0 : (size->bottom - size->top + 1) / lineHeight;
}

GfRect GfText::getTextRect(
    const GfRect& rect, std::uint32_t flags, GfPoint origin, bool wrap, const GfWideString& text, GfRect* size)
{
    GfRect result { 0, 0, -1, -1 };
    if (text.empty())
        return result;
    GfRect local { 0, 0, -1, -1 };
    GfRect& measured = size ? *size : local;
    // A size the caller has already measured is used as it stands; an unset one is filled in, and
    // the caller gets it back through size.
    if (measured.right - measured.left == -1 || measured.bottom - measured.top == -1)
        measureText(rect, text, wrap, &measured);
    std::int32_t w = measured.right - measured.left;
    std::int32_t h = measured.bottom - measured.top;
    // The same places as the drawing, for a text of w + 1 by h + 1 pixels.
    std::int32_t x = flags == 0 ? origin.x : justify(flags, AlignLeft, AlignRight, rect.left, rect.right, w + 1);
    std::int32_t y = flags == 0 ? origin.y : justify(flags, AlignTop, AlignBottom, rect.top, rect.bottom, h + 1);
    return { x, y, x + w, y + h };
}
