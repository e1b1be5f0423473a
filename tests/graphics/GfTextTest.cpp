/*
 * Checks text measuring, line breaking and drawing by numbers instead of pictures. A recorder
 * derived from GfText notes the glyph, effect and bitmap calls that layout makes, and a shared
 * fixture gives it a monospaced font, so that expected positions are plain multiples of one
 * advance and one line height. Measuring tests compare return values; drawing tests call layout
 * and then read the recorded calls. The recorder keeps its font, colours, caret and records
 * between layouts, so a test that draws twice clears the records in between.
 */
#include "graphics/GfText.h"

#include "FontTestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace fonttest;

namespace {

GfWideString wide(const std::u32string& text)
{
    return GfWideString(text.begin(), text.end());
}

// The position is the pen on the baseline, not the corner of the picture. The glyph pointer is not
// owned; tests compare it by address to tell characters apart.
struct DrawnGlyph {
    std::int32_t x;
    std::int32_t y;
    const GfGlyph* glyph;
};

// Here the position is the top left corner of the pixels, with the glyph's own offsets already
// applied.
struct DrawnBitmap {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    GfRgb colour;
};

// Records what the text code hands to the painter.
class TextRecorder : public GfText {
public:
    // Nothing is painted; pitch and coverage are dropped because the tests look only at place,
    // size and colour.
    void drawGlyphBitmap(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t,
        const std::uint8_t*, GfRgb colour) override
    {
        bitmaps.push_back({ x, y, width, height, colour });
    }
    // Records first, then runs the real drawing, which is what leads to the drawGlyphBitmap calls.
    // Without the forward call the bitmaps list would stay empty.
    void drawGlyph(std::int32_t x, std::int32_t y, const GfGlyph* glyph) override
    {
        glyphs.push_back({ x, y, glyph });
        GfText::drawGlyph(x, y, glyph);
    }
    void drawGlyphEffect(std::int32_t x, std::int32_t y, const GfGlyph* glyph) override
    {
        effects.push_back({ x, y, glyph });
        GfText::drawGlyphEffect(x, y, glyph);
    }
    // Empties the records only; font, colours, effect and caret settings carry over to the next
    // layout.
    void clearRecords()
    {
        glyphs.clear();
        effects.clear();
        bitmaps.clear();
    }

    // The caret is drawn as a glyph too and lands in this list, so tests that switch it on have to
    // filter it out or allow for it.
    std::vector<DrawnGlyph> glyphs;
    std::vector<DrawnGlyph> effects;
    std::vector<DrawnBitmap> bitmaps;
};

// With a monospaced font, n characters measure n * cell, which lets the tests state widths without
// knowing the font's real metrics.
class GfTextFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The font has to be set before the measurements below. A test that changes the font later
        // can no longer rely on cell and lineHeight.
        text.m_font = openFont(c_monoFont, 20);
        text.setTextColor(0xFF102030, 255);
        cell = text.getTextWidth(wide(U"x"));
        lineHeight = text.getLineHeight();
        // A zero advance or line height would make many expectations hold trivially, and one test
        // divides by lineHeight.
        ASSERT_GT(cell, 0);
        ASSERT_GT(lineHeight, 0);
    }
    // A rectangle whose wrapping limit (width less 8) is cells advances.
    GfRect wrapRect(std::int32_t cells) const { return { 10, 20, 10 + 7 + cells * cell, 400 }; }
    // The caret glyph.
    const GfGlyph* caretGlyph() const
    {
        // The caret is the underscore glyph of the current font and effect. The member holds the
        // reference so that the raw pointer returned stays valid after this call.
        m_caret = text.m_font->getGlyph(text.m_font->mapCharToGlyph('_'), text.m_textEffect);
        return m_caret.get();
    }
    // Baselines of drawn glyphs other than the caret, in drawing order.
    std::vector<std::int32_t> baselines()
    {
        std::vector<std::int32_t> out;
        const GfGlyph* caret = caretGlyph();
        // Only neighbouring equal baselines are merged, which is enough because the glyphs of one
        // line are drawn one after another.
        for (const DrawnGlyph& g : text.glyphs)
            if (g.glyph != caret && (out.empty() || out.back() != g.y))
                out.push_back(g.y);
        return out;
    }
    // Lines of the drawing layout: where the closing caret check lands.
    std::int32_t drawnLines(const GfWideString& s)
    {
        // Top-aligned text starts 4 below the rectangle's top, so the rectangle is raised by 4 to
        // put the first line at exactly 100.
        const std::int32_t top = 100;
        GfRect rect { 0, top - 4, 600, 600 };
        for (std::int32_t n = 0; n < 10; ++n) {
            text.clearRecords();
            text.m_caretVisible = 1;
            text.m_caretColumn = 0;
            text.m_caretLine = n;
            text.layout(rect, AlignLeftTop, {}, false, s, nullptr);
            const GfGlyph* caret = caretGlyph();
            for (const DrawnGlyph& g : text.glyphs)
                if (g.glyph == caret && g.x == 0 && g.y == top + text.m_font->getAscent() + n * lineHeight)
                    return n;
        }
        // No row expects -1, so a caret that is not found within ten tries fails the test.
        return -1;
    }

    static constexpr std::uint32_t AlignLeftTop = GfText::AlignLeft | GfText::AlignTop;
    TextRecorder text;
    std::int32_t cell = 0;
    std::int32_t lineHeight = 0;
    // Mutable because caretGlyph is const but has to replace the reference it keeps.
    mutable GfGlyphRef m_caret;
};

using GfTextColours = GfTextFixture;

TEST_F(GfTextColours, OpacityScalesAlpha)
{
    text.setTextColor(0xFF112233, 255);
    // The expected alpha is alpha * opacity / 256: 255 * 255 / 256 gives 254, so even full opacity
    // turns FF into FE.
    EXPECT_EQ(text.getTextColor(), 0xFE112233u);
    text.setEffectColor(0x80445566, 128);
    // 128 * 128 / 256 = 64, which is 0x40. The colour channels are not scaled.
    EXPECT_EQ(text.getEffectColor(), 0x40445566u);
    text.setTextColor(0xFF112233, 0);
    EXPECT_EQ(text.getTextColor(), 0x00112233u);
    EXPECT_EQ(text.getEffectColor(), 0u); // the text colour clears it
}

TEST_F(GfTextColours, NoPixelsForATransparentColour)
{
    text.setTextColor(0x00FFFFFF, 255);
    text.layout({ 0, 0, 300, 100 }, AlignLeftTop, {}, false, wide(U"abc"), nullptr);
    // A transparent colour is dropped between drawGlyph and the bitmap call, so the glyphs are
    // still recorded.
    EXPECT_EQ(text.glyphs.size(), 3u);
    EXPECT_TRUE(text.bitmaps.empty());
}

using GfTextMeasuring = GfTextFixture;

TEST_F(GfTextMeasuring, TabMeasuresLikeABlankAndEuroByteLikeTheEuro)
{
    EXPECT_EQ(text.getTextWidth(wide(U"a\tb")), text.getTextWidth(wide(U"a b")));
    EXPECT_EQ(text.getTextWidth(wide(U"\u0080")), text.getTextWidth(wide(U"\u20AC")));
    // Bytes 80 to 9F follow Windows-1252. 81 and 9D have no character there and map to themselves,
    // as does A0, which lies past the range.
    EXPECT_EQ(GfText::mapWindows1252(0x80), 0x20ACu);
    EXPECT_EQ(GfText::mapWindows1252(0x9F), 0x0178u);
    EXPECT_EQ(GfText::mapWindows1252(0x81), 0x81u);
    EXPECT_EQ(GfText::mapWindows1252(0x9D), 0x9Du);
    EXPECT_EQ(GfText::mapWindows1252(0xA0), 0xA0u);
    // The literal is split because a hex escape takes in all hex digits that follow, and the
    // letter b is one.
    EXPECT_EQ(text.getTextWidth(wide(U"a\x01\x1F"
                                     U"b")),
        2 * cell); // other controls take no room
}

TEST_F(GfTextMeasuring, KerningBetweenPrintableNeighbours)
{
    // The monospaced font is replaced by a larger Latin one, in which A and V must have a negative
    // kerning value; otherwise the sums below would prove nothing.
    text.m_font = openFont(c_latinFont, 40);
    std::int32_t a = text.getTextWidth(wide(U"A"));
    std::int32_t v = text.getTextWidth(wide(U"V"));
    std::int32_t kern = text.m_font->getKerning('A', 'V');
    ASSERT_LT(kern, 0);
    EXPECT_EQ(text.getTextWidth(wide(U"AV")), a + v + kern);
    // The control has no width of its own, yet A and V are no longer neighbours, so the kerning
    // value is left out.
    EXPECT_EQ(text.getTextWidth(wide(U"A\x01V")), a + v); // a control between breaks the pair
}

struct CountRow {
    const char* name;
    std::u32string text;
    std::int32_t cells; // the wrapping limit in advances
    bool wrap;
    std::int32_t lines;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes, so it must stay in the namespace of the type.
void PrintTo(const CountRow& row, std::ostream* out)
{
    *out << row.name;
}

class GfTextCountLines : public GfTextFixture, public ::testing::WithParamInterface<CountRow> { };

TEST_P(GfTextCountLines, Lines)
{
    EXPECT_EQ(text.countLines(wrapRect(GetParam().cells), wide(GetParam().text), GetParam().wrap), GetParam().lines);
}

// Reaching the limit already counts as full. With 8 cells, "aaa bbb" is 7 and the next blank makes
// 8, so ccc starts line two. With 7 cells, the last b reaches the limit, so the break goes back to
// the blank after aaa, and "bbb ccc" breaks the same way: three lines. Row names become test
// names, so they must be unique and hold no blanks.
INSTANTIATE_TEST_SUITE_P(Texts, GfTextCountLines,
    ::testing::Values(CountRow { "EmptyIsOneLine", U"", 10, true, 1 }, CountRow { "EmptyUnwrapped", U"", 10, false, 1 },
        CountRow { "FeedUnwrapped", U"a\nb", 10, false, 2 }, CountRow { "FeedWrapped", U"a\nb", 10, true, 2 },
        CountRow { "FinalFeedUnwrapped", U"a\n", 10, false, 2 },
        CountRow { "ReturnIsNoLineBreak", U"a\rb", 10, false, 1 }, CountRow { "FitsOnOne", U"aaa bbb", 8, true, 1 },
        // The limit is reached at the blank after bbb: it wraps there.
        CountRow { "WrapsAtTheBlank", U"aaa bbb ccc", 8, true, 2 },
        // Reached within bbb: back to the blank before it.
        CountRow { "WrapsWhenTheLimitIsReached", U"aaa bbb ccc", 7, true, 3 },
        CountRow { "WrapsTwice", U"aaa bbb ccc", 4, true, 3 },
        CountRow { "LongWordIsNotSplit", U"abcdefghijkl", 4, true, 1 },
        // Back to the line feed: one extra line for the long word.
        CountRow { "LongWordAfterFeed", U"a\nabcdefghijkl", 4, true, 3 },
        CountRow { "LeadingBlankIsNoBreak", U" abcdefghijkl", 4, true, 1 },
        CountRow { "UnwrappedIgnoresWidth", U"aaa bbb ccc", 4, false, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

struct LineRow {
    const char* name;
    std::u32string text;
    std::int32_t cells;
    bool wrap;
    std::int32_t line;
    std::u32string expected;
};

void PrintTo(const LineRow& row, std::ostream* out)
{
    *out << row.name;
}

class GfTextGetLine : public GfTextFixture, public ::testing::WithParamInterface<LineRow> { };

TEST_P(GfTextGetLine, Characters)
{
    // The output starts with old content to show that getLine replaces it, even when the line is
    // empty.
    GfWideString out = wide(U"stale");
    std::int32_t count
        = text.getLine(wrapRect(GetParam().cells), wide(GetParam().text), GetParam().wrap, GetParam().line, out);
    EXPECT_EQ(out, wide(GetParam().expected));
    EXPECT_EQ(count, static_cast<std::int32_t>(GetParam().expected.size()));
}

INSTANTIATE_TEST_SUITE_P(Texts, GfTextGetLine,
    ::testing::Values(LineRow { "UnwrappedFirst", U"ab\ncd\nef", 10, false, 0, U"ab" },
        LineRow { "UnwrappedMiddle", U"ab\ncd\nef", 10, false, 1, U"cd" },
        LineRow { "UnwrappedKeepsRawTabs", U"a\tb\n\u0080", 10, false, 0, U"a\tb" },
        LineRow { "UnwrappedKeepsRawBytes", U"a\tb\n\u0080", 10, false, 1, U"\u0080" },
        LineRow { "UnwrappedBeyond", U"ab", 10, false, 3, U"" },
        LineRow { "WrappedFirstDropsTheBlank", U"aaa bbb ccc", 8, true, 0, U"aaa bbb" },
        LineRow { "WrappedSecond", U"aaa bbb ccc", 8, true, 1, U"ccc" },
        LineRow { "WrappedWhenTheLimitIsReached", U"aaa bbb ccc", 7, true, 1, U"bbb" },
        LineRow { "WrappedMapsTabsAndBytes", U"a\tb\u0080", 10, true, 0, U"a b\u20AC" },
        LineRow { "WrappedAfterFeed", U"ab\ncd", 10, true, 1, U"cd" },
        LineRow { "LongWordAfterFeedIsAnEmptyLine", U"a\nabcdefghijkl", 4, true, 1, U"" },
        LineRow { "LongWordAfterFeedThen", U"a\nabcdefghijkl", 4, true, 2, U"abcdefghijkl" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GfTextMeasuring, TruncateLengthAndCursorBeyondTheLines)
{
    GfRect rect = wrapRect(10);
    GfWideString three = wide(U"ab\ncd\nef");
    EXPECT_EQ(text.getTruncateLength(rect, three, false, 3), 0);
    EXPECT_EQ(text.getTruncateLength(rect, three, false, 1), 2);
    EXPECT_EQ(text.getTruncateLength(rect, GfWideString(), false, 0), 0);
    GfPoint beyond = text.getCursorPosition(rect, three, false, 0, 5);
    EXPECT_EQ(beyond.x, 0);
    EXPECT_EQ(beyond.y, 3 * lineHeight);
    GfPoint inside = text.getCursorPosition(rect, three, false, 1, 1);
    EXPECT_EQ(inside.x, cell);
    EXPECT_EQ(inside.y, lineHeight);
    // A column past the end of the line stops at its end: "ef" is two cells wide.
    GfPoint pastTheEnd = text.getCursorPosition(rect, three, false, 9, 2);
    EXPECT_EQ(pastTheEnd.x, 2 * cell);
    GfPoint empty = text.getCursorPosition(rect, GfWideString(), false, 3, 3);
    EXPECT_EQ(empty.x, 0);
    EXPECT_EQ(empty.y, 0);
}

TEST_F(GfTextMeasuring, MeasureTextSizesOrCountsWhatFits)
{
    GfRect rect = wrapRect(10);
    // Right and bottom are one less than left and top, which is an empty rectangle in inclusive
    // coordinates. That asks measureText to fill in the size, keeping left and top.
    GfRect size { 5, 7, 4, 6 };
    EXPECT_EQ(text.measureText(rect, wide(U"ab\nlonger"), false, &size), 2);
    EXPECT_EQ(size.left, 5);
    EXPECT_EQ(size.top, 7);
    // The longest line sets the width: "longer" has 6 characters. The -1 turns a width into an
    // inclusive edge.
    EXPECT_EQ(size.right, 5 - 1 + 6 * cell);
    EXPECT_EQ(size.bottom, 7 + 2 * lineHeight - 1);

    GfRect single { 0, 0, -1, -1 };
    EXPECT_EQ(text.measureText(rect, wide(U"abc"), false, &single), 1);
    EXPECT_EQ(single.right, 3 * cell - 1);

    // A rectangle that already has a size is not filled in. The result is how many lines fit its
    // height of 100, whatever the number of lines in the text.
    GfRect fixed { 0, 0, 50, 99 };
    EXPECT_EQ(text.measureText(rect, wide(U"abc"), false, &fixed), 100 / lineHeight);
    EXPECT_EQ(text.measureText(rect, wide(U"abc"), false, nullptr), 0);
}

TEST_F(GfTextMeasuring, ZeroLineHeightCountsNoLines)
{
    // Font size 0 gives line height 0. The rectangle has a size, so this takes the path that
    // counts how many lines fit, and the answer must be 0 without a division by zero.
    text.m_font = openFont(c_monoFont, 0);
    GfRect fixed { 0, 0, 50, 99 };
    EXPECT_EQ(text.getLineHeight(), 0);
    EXPECT_EQ(text.measureText(wrapRect(10), wide(U"abc"), false, &fixed), 0);
}

TEST_F(GfTextMeasuring, TextRectJustified)
{
    GfRect rect { 10, 20, 209, 119 }; // 200 x 100
    GfWideString s = wide(U"abcd");
    // With alignment flags the point { 3, 4 } is ignored, and the text starts 4 inside the corner:
    // 10 + 4 = 14 and 20 + 4 = 24.
    GfRect r = text.getTextRect(rect, 0x11, { 3, 4 }, false, s, nullptr);
    EXPECT_EQ(r.left, 14);
    EXPECT_EQ(r.top, 24);
    EXPECT_EQ(r.right, 14 + 4 * cell - 1);
    EXPECT_EQ(r.bottom, 24 + lineHeight - 1);
    r = text.getTextRect(rect, 0x22, {}, false, s, nullptr);
    // The text ends 4 before the edge, and as an inclusive coordinate that is one less again: 209
    // - 5 = 204.
    EXPECT_EQ(r.right, 209 - 5);
    EXPECT_EQ(r.bottom, 119 - 5);
    // Without flags the point itself is the corner, with no margin added.
    r = text.getTextRect(rect, 0, { 3, 4 }, false, s, nullptr);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 4);
    r = text.getTextRect(rect, 0x44, {}, false, s, nullptr);
    EXPECT_EQ(r.left, 10 + (199 - (4 * cell - 1)) / 2);
    // A given rectangle supplies the size in place of measuring, so the result keeps its right
    // minus left of 9.
    GfRect given { 0, 0, 9, 9 };
    r = text.getTextRect(rect, 0x11, {}, false, s, &given);
    EXPECT_EQ(r.right - r.left, 9);
    GfRect none = text.getTextRect(rect, 0x11, {}, false, GfWideString(), nullptr);
    EXPECT_EQ(none, (GfRect { 0, 0, -1, -1 }));
}

TEST_F(GfTextMeasuring, NoValidFontAnswersZero)
{
    text.m_font = std::make_shared<GfFont>(4);
    // The font object exists but its file does not, so each call must answer zero by itself and
    // not rely on a null check.
    text.m_font->setFontFile(GfString("/nonexistent.ttf"), 0);
    GfRect rect = wrapRect(10);
    GfWideString s = wide(U"ab\ncd");
    EXPECT_EQ(text.getTextWidth(s), 0);
    EXPECT_EQ(text.countLines(rect, s, true), 0);
    EXPECT_EQ(text.getLineHeight(), 0);
    GfWideString out;
    EXPECT_EQ(text.getLine(rect, s, false, 0, out), 0);
    GfRect size { 0, 0, -1, -1 };
    EXPECT_EQ(text.measureText(rect, s, false, &size), 0);
    // The caret is on so that the layouts below would show it if they drew anything, with text or
    // without.
    text.m_caretVisible = 1;
    text.layout(rect, 0x11, {}, false, s, nullptr);
    text.layout(rect, 0x11, {}, false, GfWideString(), nullptr);
    EXPECT_TRUE(text.glyphs.empty());
    // The other case is no font object at all.
    text.m_font.reset();
    EXPECT_EQ(text.getTextWidth(s), 0);
    text.layout(rect, 0x11, {}, false, s, nullptr);
    EXPECT_TRUE(text.glyphs.empty());
}

using GfTextDrawing = GfTextFixture;

struct DrawnLinesRow {
    const char* name;
    std::u32string text;
    std::int32_t lines;
};

void PrintTo(const DrawnLinesRow& row, std::ostream* out)
{
    *out << row.name;
}

class GfTextParagraphs : public GfTextFixture, public ::testing::WithParamInterface<DrawnLinesRow> { };

TEST_P(GfTextParagraphs, Lines)
{
    EXPECT_EQ(drawnLines(wide(GetParam().text)), GetParam().lines);
}

// Drawing splits paragraphs by its own rules, so these counts can differ from countLines: "a\rb"
// is one line there but three here. A return followed by a feed is a single break, and a final
// feed leaves an empty line behind it.
INSTANTIATE_TEST_SUITE_P(Texts, GfTextParagraphs,
    ::testing::Values(DrawnLinesRow { "OneLine", U"abc", 1 }, DrawnLinesRow { "Feed", U"a\nb", 2 },
        DrawnLinesRow { "FinalFeedLeavesAnEmptyLine", U"a\n", 2 }, DrawnLinesRow { "LoneReturn", U"a\rb", 3 },
        DrawnLinesRow { "ReturnFeed", U"a\r\nb", 2 }, DrawnLinesRow { "ThreeFeeds", U"a\n\n\nb", 3 },
        DrawnLinesRow { "TwoFeeds", U"a\n\nb", 3 }, DrawnLinesRow { "LineSeparator", U"a\u2028b", 3 },
        DrawnLinesRow { "ParagraphSeparator", U"a\u2029b", 3 }, DrawnLinesRow { "OnlyAFeed", U"\n", 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GfTextDrawing, TopLeftFlagsPlaceTheFirstGlyph)
{
    GfRect rect { 10, 20, 309, 219 };
    text.layout(rect, 0x11, { 99, 99 }, false, wide(U"ab"), nullptr);
    ASSERT_EQ(text.glyphs.size(), 2u);
    EXPECT_EQ(text.glyphs[0].x, 14);
    EXPECT_EQ(text.glyphs[0].y, 24 + text.m_font->getAscent());
    EXPECT_EQ(text.glyphs[1].x, 14 + cell);
    const GfGlyph* a = text.glyphs[0].glyph;
    ASSERT_FALSE(text.bitmaps.empty());
    // The bitmap is shifted from the pen by the glyph's left offset and raised above the baseline
    // by its top offset.
    EXPECT_EQ(text.bitmaps[0].x, 14 + a->m_left);
    EXPECT_EQ(text.bitmaps[0].y, 24 + text.m_font->getAscent() - a->m_top);
    EXPECT_EQ(text.bitmaps[0].colour, text.getTextColor());
}

TEST_F(GfTextDrawing, BottomRightFlagsEndEveryLineAtTheMargin)
{
    GfRect rect { 10, 20, 309, 219 };
    text.layout(rect, 0x22, {}, false, wide(U"abc\nd"), nullptr);
    ASSERT_EQ(text.glyphs.size(), 4u);
    // Glyph 2 is the c that ends the first line and glyph 3 is the d alone on the second. Each
    // line is aligned on its own, so both end at 305.
    EXPECT_EQ(text.glyphs[2].x + cell, 309 - 4);
    EXPECT_EQ(text.glyphs[3].x + cell, 309 - 4);
    std::int32_t top = text.glyphs[0].y - text.m_font->getAscent();
    // The block of two lines is moved as a whole so that its lower edge lies 4 above the
    // rectangle's bottom.
    EXPECT_EQ(top + 2 * lineHeight, 219 - 4);
}

TEST_F(GfTextDrawing, CentredAndAtTheOriginWithOffset)
{
    GfRect rect { 10, 20, 309, 219 };
    text.layout(rect, 0x44, {}, false, wide(U"abcd"), nullptr);
    ASSERT_EQ(text.glyphs.size(), 4u);
    // The inclusive rectangle is 300 wide and 200 high, and the free space is halved on either
    // side.
    EXPECT_EQ(text.glyphs[0].x, 10 + (300 - 4 * cell) / 2);
    EXPECT_EQ(text.glyphs[0].y - text.m_font->getAscent(), 20 + (200 - lineHeight) / 2);
    text.clearRecords();
    GfPoint offset { 5, 6 };
    // Without flags the text starts at the given point plus the offset, 100 + 5 and 50 + 6, with
    // no margin.
    text.layout(rect, 0, { 100, 50 }, false, wide(U"a"), &offset);
    ASSERT_EQ(text.glyphs.size(), 1u);
    EXPECT_EQ(text.glyphs[0].x, 105);
    EXPECT_EQ(text.glyphs[0].y, 56 + text.m_font->getAscent());
}

TEST_F(GfTextDrawing, WrapsAtTheWidthLessFour)
{
    // Room for "aaa bbb " (8 cells) within width - 4.
    GfRect rect { 0, 0, 8 * cell + 4 - 1, 300 };
    // The rectangle is 8 * cell + 4 wide, so ccc has to move to the second line. Drawing takes off
    // 4 here, whereas countLines takes off 8.
    text.layout(rect, 0x11, {}, true, wide(U"aaa bbb ccc"), nullptr);
    EXPECT_EQ(baselines().size(), 2u);
    text.clearRecords();
    text.layout(rect, 0x11, {}, false, wide(U"aaa bbb ccc"), nullptr);
    EXPECT_EQ(baselines().size(), 1u);
    text.clearRecords();
    GfRect narrow { 0, 0, 2, 300 }; // width below the margin: each paragraph is one line
    text.layout(narrow, 0x11, {}, true, wide(U"aaa bbb ccc"), nullptr);
    EXPECT_EQ(baselines().size(), 1u);
}

TEST_F(GfTextDrawing, EffectPassComesFirstInTheEffectColour)
{
    // Must outlive the layouts below, which use it through number 3. Nine values make up a size of
    // 3.
    ScopedTestEffect effect(3, 3, Bytes(9, 255));
    text.m_textEffect = 3;
    text.setTextColor(0xFF0000FF, 255);
    // Set after the text colour, which would otherwise clear it.
    text.setEffectColor(0xFF00FF00, 255);
    text.layout({ 0, 0, 300, 100 }, 0x11, {}, false, wide(U"ab"), nullptr);
    ASSERT_EQ(text.effects.size(), 2u);
    ASSERT_EQ(text.glyphs.size(), 2u);
    // Two effect bitmaps come first and then two glyph bitmaps, so the letters are painted over
    // their effects.
    ASSERT_EQ(text.bitmaps.size(), 4u);
    EXPECT_EQ(text.bitmaps[0].colour, 0xFE00FF00u);
    EXPECT_EQ(text.bitmaps[1].colour, 0xFE00FF00u);
    EXPECT_EQ(text.bitmaps[2].colour, 0xFE0000FFu);
    const GfGlyph* a = text.glyphs[0].glyph;
    ASSERT_NE(a->effect(), nullptr);
    EXPECT_EQ(text.bitmaps[0].x, text.glyphs[0].x + a->effect()->m_left);
    // A size of 3 widens the glyph by one pixel on each side.
    EXPECT_EQ(text.bitmaps[0].width, a->m_width + 2);

    // Without an effect colour only the glyph pass runs.
    text.clearRecords();
    // This resets the effect colour to 0, so the effect pass is skipped although m_textEffect is
    // still 3.
    text.setTextColor(0xFF0000FF, 255);
    text.layout({ 0, 0, 300, 100 }, 0x11, {}, false, wide(U"ab"), nullptr);
    EXPECT_TRUE(text.effects.empty());
    EXPECT_EQ(text.bitmaps.size(), 2u);
}

TEST_F(GfTextDrawing, CaretOfAnEmptyTextAtLineZeroOrOne)
{
    text.m_caretVisible = 1;
    for (std::int32_t line : { 0, 1, 2 }) {
        text.clearRecords();
        text.m_caretLine = line;
        text.layout({ 0, 0, 300, 100 }, 0x11, {}, false, GfWideString(), nullptr);
        if (line == 2) {
            EXPECT_TRUE(text.glyphs.empty());
            continue;
        }
        ASSERT_EQ(text.glyphs.size(), 1u) << line;
        EXPECT_EQ(text.glyphs[0].glyph, caretGlyph());
        EXPECT_EQ(text.glyphs[0].x, 0);
        EXPECT_EQ(text.glyphs[0].y, text.m_font->getAscent() + line * lineHeight);
    }
    text.m_caretVisible = 0;
    text.clearRecords();
    text.layout({ 0, 0, 300, 100 }, 0x11, {}, false, GfWideString(), nullptr);
    EXPECT_TRUE(text.glyphs.empty());
}

TEST_F(GfTextDrawing, CaretAtAGlyphAndAtTheEndOfARun)
{
    text.m_caretVisible = 1;
    text.m_caretLine = 0;
    text.m_caretColumn = 1;
    text.layout({ 0, 0, 300, 100 }, 0x11, {}, false, wide(U"abc"), nullptr);
    std::vector<std::int32_t> carets;
    for (const DrawnGlyph& g : text.glyphs)
        if (g.glyph == caretGlyph())
            carets.push_back(g.x);
    // Column 1 stands where b begins, the margin of 4 plus one advance. Comparing the whole list
    // also proves that the caret is drawn just once.
    EXPECT_EQ(carets, (std::vector<std::int32_t> { 4 + cell }));
    text.clearRecords();
    text.m_caretColumn = 3;
    text.layout({ 0, 0, 300, 100 }, 0x11, {}, false, wide(U"abc"), nullptr);
    carets.clear();
    for (const DrawnGlyph& g : text.glyphs)
        if (g.glyph == caretGlyph())
            carets.push_back(g.x);
    // Column 3 has no glyph to stand at, so the caret goes to the end of the run, after three
    // advances.
    EXPECT_EQ(carets, (std::vector<std::int32_t> { 4 + 3 * cell }));
}

TEST_F(GfTextDrawing, RightToLeftLabelDrawsRightToLeft)
{
    text.m_font = openFont(c_hebrewFont, 24);
    GfWideString s = wide(U"\u05D0\u05D1\u05D2");
    text.layout({ 0, 0, 300, 100 }, 0x11, {}, false, s, nullptr);
    ASSERT_EQ(text.glyphs.size(), 3u);
    // Glyphs leave in visual order, left to right; the first is the last letter.
    EXPECT_LT(text.glyphs[0].x, text.glyphs[1].x);
    // The text is stored as 05D0, 05D1, 05D2, so the last letter stored is the leftmost one drawn.
    EXPECT_EQ(text.glyphs[0].glyph, text.m_font->getGlyph(text.m_font->mapCharToGlyph(0x05D2), 0).get());
}

TEST_F(GfTextDrawing, FirstParagraphWithTextSetsTheDirectionOfTheRest)
{
    text.m_font = openFont(c_latinFont, 24); // Latin and Hebrew letters
    // A blank line, a right-to-left paragraph, then one that starts with Latin.
    text.layout({ 0, 0, 300, 300 }, 0x11, {}, false, wide(U"\n\u05D0 b\nc \u05D1"), nullptr);
    // Collects the x of each of the four letters by matching the address of the drawn glyph with
    // that of the font's glyph.
    std::map<std::uint32_t, std::int32_t> x;
    for (const DrawnGlyph& g : text.glyphs)
        for (std::uint32_t c : { 0x05D0u, 0x05D1u, std::uint32_t('b'), std::uint32_t('c') })
            if (g.glyph == text.m_font->getGlyph(text.m_font->mapCharToGlyph(c), 0).get())
                x[c] = g.x;
    ASSERT_EQ(x.size(), 4u);
    // Characters the font lacks would share glyph 0 and could not be told apart, which would make
    // the comparisons below meaningless.
    for (const auto& entry : x)
        ASSERT_NE(text.m_font->mapCharToGlyph(entry.first), 0u) << entry.first; // no missing glyphs
    // In a right-to-left paragraph the alef comes first and so stands to the right of b.
    EXPECT_LT(x['b'], x[0x05D0]);
    EXPECT_LT(x[0x05D1], x['c']); // right to left too, although it begins with a Latin letter
}

TEST_F(GfTextDrawing, AstralCharactersAreKeptWhole)
{
    text.m_font = openFont(c_latinFont, 24);
    // U+1D400 is not in the font: one missing glyph, not two halves.
    text.layout({ 0, 0, 300, 100 }, 0x11, {}, false, wide(U"a\U0001D400b"), nullptr);
    // Split into two halves, the character would give four glyphs.
    EXPECT_EQ(text.glyphs.size(), 3u);
}

} // namespace
