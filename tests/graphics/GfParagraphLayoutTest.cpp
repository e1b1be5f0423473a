/*
 * Checks how text becomes lines, runs and glyphs by laying out short UTF-16 strings and comparing
 * the result with outside tools or with values worked out by hand. Most tests go through linesOf,
 * which creates a paragraph and calls nextLine until it returns false; a width of 0 means no
 * wrapping. Glyph ids are held against hb-shape and visual order against fribidi, so both programs
 * must be present in /usr/bin. The other tests cover run positions, line breaking, reflow, fonts
 * without a size, empty text and surrogate pairs. Character indices count UTF-16 units, not code
 * points.
 */
#include "graphics/GfParagraphLayout.h"
#include "graphics/GfFont.h"

#include "FontTestFiles.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace fonttest;

namespace {

// Code points from 0x10000 on become a surrogate pair: U+1D400 leaves 0xD400, whose upper part
// 0x35 gives 0xD835 and whose lower ten bits, 0, give 0xDC00.
std::u16string utf16(const std::u32string& text)
{
    std::u16string out;
    for (char32_t c : text) {
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

// The first byte carries the length and the top bits, each later byte six more bits: U+05D0
// becomes 0xD7 0x90.
std::string utf8(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Returns an empty list when no paragraph can be created, so callers check the line count before
// they index. nextLine refills the same line object, and push_back keeps a copy of each.
std::vector<GfTextLine> linesOf(GfFont& font, const std::u16string& text, float width)
{
    auto paragraph = GfParagraphLayout::create(
        font, text.data(), static_cast<std::int32_t>(text.size()), GfParagraphLayout::c_defaultLtr);
    std::vector<GfTextLine> lines;
    if (!paragraph)
        return lines;
    GfTextLine line;
    while (paragraph->nextLine(width, line))
        lines.push_back(line);
    return lines;
}

// Logical character indices in visual order.
std::vector<int> visualOrder(const GfTextLine& line)
{
    // A right-to-left run is walked from its last character to its first. Runs 3 to 5 left to
    // right and 0 to 3 right to left give 3 4 2 1 0.
    std::vector<int> order;
    for (const GfTextRun& run : line.runs) {
        if (run.rightToLeft)
            for (std::int32_t c = run.charLimit - 1; c >= run.charStart; --c)
                order.push_back(c);
        else
            for (std::int32_t c = run.charStart; c < run.charLimit; ++c)
                order.push_back(c);
    }
    return order;
}

// Builds the form hb-shape prints, such as [12|7|30]. A size above 1 means a glyph already follows
// the bracket, so a separator is due.
std::string joinedGlyphs(const GfTextLine& line)
{
    std::string out = "[";
    for (const GfTextRun& run : line.runs)
        for (std::uint32_t g : run.glyphs)
            out += (out.size() > 1 ? "|" : "") + std::to_string(g);
    return out + "]";
}

struct LayoutLabelRow {
    const char* name;
    const char* font;
    std::u32string text;
};

// googletest finds this overload by argument type and prints the row's name in place of its raw
// bytes.
void PrintTo(const LayoutLabelRow& row, std::ostream* out)
{
    *out << row.name;
}

const LayoutLabelRow c_labels[] = {
    { "Latin", c_latinFont, U"Hello, World! 42" },
    { "LatinLigatures", c_latinFont, U"office fluffy" },
    { "Arabic", c_arabicFont, U"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645" },
    { "ArabicHarakat", c_arabicFont,
        U"\u0628\u0650\u0633\u0652\u0645\u0650 \u0627\u0644\u0644\u0651\u064E\u0647\u0650" },
    { "Hebrew", c_hebrewFont, U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD" },
    { "HebrewPoints", c_hebrewFont, U"\u05D1\u05BC\u05B0\u05E8\u05B5\u05D0\u05E9\u05B4\u05C1\u05D9\u05EA" },
    { "Devanagari", c_devanagariFont, U"\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E" },
    { "DevanagariConjuncts", c_devanagariFont, U"\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F \u0930\u094D\u0915" },
};

class GfLayoutShaping : public ::testing::TestWithParam<LayoutLabelRow> { };

// One label in one script shapes to the glyphs HarfBuzz's own tool gives.
TEST_P(GfLayoutShaping, GlyphIdsAsHbShape)
{
    auto font = openFont(GetParam().font, 24);
    std::vector<GfTextLine> lines = linesOf(*font, utf16(GetParam().text), 0);
    ASSERT_EQ(lines.size(), 1u);
    std::string codes;
    for (char32_t c : GetParam().text) {
        char hex[16];
        // Sixteen bytes are enough: the longest entry, a comma with U+10FFFF, takes nine and the
        // terminator.
        std::snprintf(hex, sizeof hex, "%sU+%04X", codes.empty() ? "" : ",", static_cast<unsigned>(c));
        codes += hex;
    }
    int status = 0;
    // With positions and clusters switched off the tool prints glyph ids alone, so the font size
    // plays no part in the comparison.
    std::string theirs = runTool({ "/usr/bin/hb-shape", GetParam().font, "--unicodes=" + codes, "--no-glyph-names",
                                     "--no-positions", "--no-clusters" },
        status);
    ASSERT_EQ(status, 0);
    while (!theirs.empty() && (theirs.back() == '\n' || theirs.back() == '\r'))
        theirs.pop_back();
    EXPECT_EQ(joinedGlyphs(lines[0]), theirs);
}

INSTANTIATE_TEST_SUITE_P(Labels, GfLayoutShaping, ::testing::ValuesIn(c_labels),
    [](const auto& info) { return std::string(info.param.name); });

struct BidiRow {
    const char* name;
    std::u32string text;
};

void PrintTo(const BidiRow& row, std::ostream* out)
{
    *out << row.name;
}

class GfLayoutBidi : public ::testing::TestWithParam<BidiRow> { };

// The visual order of a line is fribidi's.
TEST_P(GfLayoutBidi, VisualOrderAsFribidi)
{
    TempSysRoot root;
    std::string input = root.root() + "/bidi.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // fribidi reads it.
    std::ofstream(input) << utf8(GetParam().text) << "\n";
    int status = 0;
    std::string theirs = runTool({ "/usr/bin/fribidi", "--nopad", "--nobreak", "--novisual", "--vtol", input }, status);
    ASSERT_EQ(status, 0);
    std::vector<int> expected;
    std::istringstream in(theirs);
    for (int i; in >> i;)
        expected.push_back(i);

    // The Latin font serves for Hebrew and Arabic too, since the order comes from the characters
    // and not from the glyphs.
    auto font = openFont(c_latinFont, 20);
    std::vector<GfTextLine> lines = linesOf(*font, utf16(GetParam().text), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(visualOrder(lines[0]), expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, GfLayoutBidi,
    ::testing::Values(BidiRow { "LatinOnly", U"abc def" },
        BidiRow { "HebrewInLatin", U"abc \u05D0\u05D1\u05D2 123 def" },
        BidiRow { "LatinInHebrew", U"\u05E9\u05DC\u05D5\u05DD, world! \u05E2\u05D5\u05DC\u05DD" },
        BidiRow { "ArabicWithNumber", U"\u0627\u0644\u0633\u0639\u0631 123.50 \u062F\u0648\u0644\u0627\u0631" },
        BidiRow { "Brackets", U"(abc) [\u05D0\u05D1\u05D2] {x}" },
        BidiRow { "HebrewBracketsInHebrew", U"\u05D0 (\u05D1 \u05D2) \u05D3" }, BidiRow { "DigitsOnly", U"123 456" },
        BidiRow { "TrailingBlanks", U"\u05D0\u05D1 cd   " }, BidiRow { "NumbersAndSlashes", U"\u05D0 1/2/3 \u05D1" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GfLayoutRuns, RightToLeftParagraphStartsAtTheRight)
{
    auto font = openFont(c_hebrewFont, 20);
    std::u16string text = utf16(U"\u05D0\u05D1 ab");
    // With 0xFE the text settles the direction: it starts with a Hebrew letter, so the paragraph
    // level is 1, and odd levels run right to left.
    auto paragraph = GfParagraphLayout::create(*font, text.data(), static_cast<std::int32_t>(text.size()), 0xFE);
    ASSERT_TRUE(paragraph);
    EXPECT_EQ(paragraph->getParagraphLevel(), 1);
    GfTextLine line;
    ASSERT_TRUE(paragraph->nextLine(0, line));
    ASSERT_EQ(line.runs.size(), 2u); // visual order: "ab", then the Hebrew with its blank
    EXPECT_FALSE(line.runs[0].rightToLeft);
    EXPECT_EQ(line.runs[0].charStart, 3);
    EXPECT_TRUE(line.runs[1].rightToLeft);
    EXPECT_EQ(line.runs[1].charStart, 0);
    EXPECT_EQ(line.runs[1].charLimit, 3);
    EXPECT_FALSE(paragraph->nextLine(0, line));
}

TEST(GfLayoutRuns, PositionsRunOnAcrossRunsToTheLineWidth)
{
    auto font = openFont(c_latinFont, 20);
    std::vector<GfTextLine> lines = linesOf(*font, utf16(U"ab \u05D0\u05D1 cd"), 0);
    ASSERT_EQ(lines.size(), 1u);
    float x = 0.0f;
    for (const GfTextRun& run : lines[0].runs) {
        EXPECT_EQ(run.x(0), x);
        // Positions are x, y pairs, one for each glyph and one for the end of the run, hence 2n +
        // 2. The end pair is what x(getGlyphCount()) reads, and the next run must start exactly
        // there.
        ASSERT_EQ(run.positions.size(), 2 * run.glyphs.size() + 2);
        x = run.x(run.getGlyphCount());
    }
    EXPECT_EQ(lines[0].width, x);
    EXPECT_EQ(lines[0].getWidth(), static_cast<std::int32_t>(x));
}

TEST(GfLayoutRuns, AdvancesAreTheRenderedWholePixels)
{
    auto font = openFont(c_monoFont, 20);
    std::vector<GfTextLine> lines = linesOf(*font, utf16(U"iiii"), 0);
    ASSERT_EQ(lines.size(), 1u);
    GfFontPoint advance;
    font->getGlyphAdvance(font->mapCharToGlyph('i'), advance);
    EXPECT_EQ(lines[0].width, 4 * advance.fX);
}

// Wrapping: glyphs that fit, back to the last break; blanks hang.
class GfLayoutWrap : public ::testing::Test {
protected:
    void SetUp() override
    {
        font = openFont(c_monoFont, 20);
        GfFontPoint point;
        font->getGlyphAdvance(font->mapCharToGlyph('x'), point);
        cell = point.fX;
        // A cell of 0 would turn the widths in these tests into 0, which switches wrapping off.
        ASSERT_GT(cell, 0.0f);
    }
    // Takes the line width in cells and returns the text of each line. UTF-16 indices are used to
    // cut the UTF-32 text, which is right only while no character needs a surrogate pair.
    std::vector<std::string> texts(const std::u32string& text, float cells)
    {
        std::vector<std::string> out;
        std::u16string chars = utf16(text);
        for (const GfTextLine& line : linesOf(*font, chars, cells * cell))
            out.push_back(utf8(std::u32string(text.begin() + line.charStart, text.begin() + line.charLimit)));
        return out;
    }
    std::shared_ptr<GfFont> font;
    float cell = 0.0f;
};

TEST_F(GfLayoutWrap, BreaksAtTheLastOpportunityThatFits)
{
    EXPECT_EQ(texts(U"aaa bbb ccc", 8), (std::vector<std::string> { "aaa bbb ", "ccc" }));
    // The two words fill the 7 cells exactly, and the blank after them hangs past the edge instead
    // of forcing a break. With 6 cells the second word no longer fits.
    EXPECT_EQ(texts(U"aaa bbb ccc", 7), (std::vector<std::string> { "aaa bbb ", "ccc" }));
    EXPECT_EQ(texts(U"aaa bbb ccc", 6), (std::vector<std::string> { "aaa ", "bbb ", "ccc" }));
    EXPECT_EQ(texts(U"aaa bbb ccc", 20), (std::vector<std::string> { "aaa bbb ccc" }));
}

TEST_F(GfLayoutWrap, BlanksHangInTheMargin)
{
    EXPECT_EQ(texts(U"aaa     bbb", 4), (std::vector<std::string> { "aaa     ", "bbb" }));
}

TEST_F(GfLayoutWrap, WordWiderThanTheLineIsCut)
{
    // Without a break opportunity the word is cut after the glyphs that fit. Its rest, gh, shares
    // a line with the blank, after which a normal break follows.
    EXPECT_EQ(texts(U"abcdefgh ij", 3), (std::vector<std::string> { "abc", "def", "gh ", "ij" }));
}

TEST_F(GfLayoutWrap, NothingFitsTakesOneClusterAnyway)
{
    // Each line must take at least one cluster, or the loop in linesOf would never reach the end
    // of the text.
    EXPECT_EQ(texts(U"abc", 0.5f), (std::vector<std::string> { "a", "b", "c" }));
}

TEST_F(GfLayoutWrap, HyphenAndSlashAreOpportunities)
{
    // The k would still fit in the sixth cell, but the line goes back to the break after the
    // hyphen, which stays on the first line.
    EXPECT_EQ(texts(U"well-known", 6), (std::vector<std::string> { "well-", "known" }));
}

TEST_F(GfLayoutWrap, ReflowStartsAgain)
{
    std::u16string chars = utf16(U"aaa bbb");
    auto paragraph = GfParagraphLayout::create(*font, chars.data(), static_cast<std::int32_t>(chars.size()), 0xFE);
    GfTextLine line;
    ASSERT_TRUE(paragraph->nextLine(4 * cell, line));
    ASSERT_TRUE(paragraph->nextLine(4 * cell, line));
    EXPECT_FALSE(paragraph->nextLine(4 * cell, line));
    // Both lines have been used up here; reflow goes back to the first character, and width 0 then
    // takes all 7 in one line.
    paragraph->reflow();
    ASSERT_TRUE(paragraph->nextLine(0, line));
    EXPECT_EQ(line.charLimit, 7);
}

TEST(GfLayoutWrapScripts, ArabicWrapsAtWordsAndKeepsRightToLeft)
{
    auto font = openFont(c_arabicFont, 24);
    std::u16string text = utf16(
        U"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 \u0645\u0631\u062D\u0628\u0627");
    std::vector<GfTextLine> whole = linesOf(*font, text, 0);
    ASSERT_EQ(whole.size(), 1u);
    // Room for the long middle word but never for two words.
    std::vector<GfTextLine> lines = linesOf(*font, text, whole[0].width * 0.6f);
    // The words have 5, 7 and 5 letters. Each of the first two keeps its following blank, so the
    // lines end at 6, 14 and 19.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].charStart, 0);
    EXPECT_EQ(lines[0].charLimit, 6);
    EXPECT_EQ(lines[1].charLimit, 14);
    EXPECT_EQ(lines[2].charLimit, static_cast<std::int32_t>(text.size()));
    // A run of a single character, such as a blank, may have either direction; longer runs must be
    // right to left.
    for (const GfTextLine& line : lines) {
        EXPECT_LE(line.width, whole[0].width * 0.6f + 0.01f);
        for (const GfTextRun& run : line.runs)
            EXPECT_TRUE(run.rightToLeft || run.charLimit - run.charStart == 1);
    }
}

TEST(GfLayoutFailure, FontWithoutSizeGivesNoLayout)
{
    auto font = openFont(c_latinFont, 0);
    std::u16string text = u"abc";
    EXPECT_FALSE(GfParagraphLayout::create(*font, text.data(), 3, 0xFE));
}

TEST(GfLayoutFailure, EmptyParagraphHasNoLines)
{
    auto font = openFont(c_latinFont, 12);
    // An empty text still gives a paragraph, unlike a font without a size; it just has no line to
    // hand out.
    auto paragraph = GfParagraphLayout::create(*font, u"", 0, 0xFE);
    ASSERT_TRUE(paragraph);
    GfTextLine line;
    EXPECT_FALSE(paragraph->nextLine(0, line));
}

TEST(GfLayoutSurrogates, AstralCharacterIsOneCluster)
{
    auto font = openFont(c_latinFont, 20);
    std::u16string text = utf16(U"a\U0001D400b"); // mathematical bold A: not in the font
    std::vector<GfTextLine> lines = linesOf(*font, text, 0);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].runs.size(), 1u);
    EXPECT_EQ(lines[0].runs[0].getGlyphCount(), 3);
    // The astral character takes units 1 and 2, so the b after it starts at 3. Though the font
    // lacks it, it still yields one glyph, not one for each surrogate.
    EXPECT_EQ(lines[0].runs[0].clusters, (std::vector<std::int32_t> { 0, 1, 3 }));
}

} // namespace
