/*
 * Checks the layout cache first alone, then through the font that holds it. The first tests insert
 * one-line results whose width serves as a tag, and look them up by text and wrap width. The later
 * ones lay out text on an object that records glyph boxes, then look into the font's cache, where
 * width 0 stands for unwrapped text. Cached lines are shared pointers, so an equal pointer after a
 * second layout means the lines were reused, and a changed size or text must bring a fresh layout.
 */
#include "graphics/GfLayoutCache.h"

#include "FontTestFiles.h"
#include "graphics/GfFont.h"
#include "graphics/GfText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace fonttest;

namespace {

// Converts each code point on its own and forms no surrogate pairs, so the texts given here must
// use characters that fit one element of the string.
GfWideString wide(const std::u32string& text)
{
    return GfWideString(text.begin(), text.end());
}

GfLayoutCache::Lines linesOf(float width)
{
    GfTextLine line;
    line.width = width;
    return std::make_shared<const std::vector<GfTextLine>>(1, line);
}

TEST(GfLayoutCache, FindsByTextAndWidth)
{
    GfLayoutCache cache;
    cache.insert(wide(U"Living"), 0, linesOf(1), cache.generation());
    cache.insert(wide(U"Living"), 120, linesOf(2), cache.generation());
    ASSERT_TRUE(cache.find(wide(U"Living"), 0));
    EXPECT_EQ(cache.find(wide(U"Living"), 0)->front().width, 1.0f);
    EXPECT_EQ(cache.find(wide(U"Living"), 120)->front().width, 2.0f);
    EXPECT_FALSE(cache.find(wide(U"Living"), 121));
    EXPECT_FALSE(cache.find(wide(U"Livin"), 0));
}

TEST(GfLayoutCache, EvictsTheLeastRecentlyUsed)
{
    GfLayoutCache cache;
    // Entry i has i + 1 letters, which keeps the keys distinct. c_entries must not exceed
    // c_maxChars, or the longest of these texts would not be kept.
    for (std::size_t i = 0; i < GfLayoutCache::c_entries; ++i)
        cache.insert(GfWideString(i + 1, L'a'), 0, linesOf(float(i)), cache.generation());
    ASSERT_TRUE(cache.find(GfWideString(1, L'a'), 0)); // the oldest, now used
    cache.insert(wide(U"new"), 0, linesOf(99), cache.generation());
    EXPECT_EQ(cache.size(), GfLayoutCache::c_entries);
    EXPECT_TRUE(cache.find(GfWideString(1, L'a'), 0));
    EXPECT_FALSE(cache.find(GfWideString(2, L'a'), 0));
    EXPECT_TRUE(cache.find(wide(U"new"), 0));
}

TEST(GfLayoutCache, KeepsNoLongTextsAndNothingLaidOutBeforeAClear)
{
    GfLayoutCache cache;
    const GfWideString longText(GfLayoutCache::c_maxChars + 1, L'x');
    cache.insert(longText, 0, linesOf(1), cache.generation());
    EXPECT_FALSE(cache.find(longText, 0));
    // An insert names the generation its lines were laid out in. After the clear this number is
    // out of date, so the insert is refused although the text is short enough.
    const std::uint64_t before = cache.generation();
    cache.clear();
    cache.insert(wide(U"stale"), 0, linesOf(1), before);
    EXPECT_FALSE(cache.find(wide(U"stale"), 0));
    EXPECT_EQ(cache.size(), 0u);
}

// Counts the glyph bitmaps the text code hands on, with where they go.
class BitmapRecorder : public GfText {
public:
    void drawGlyphBitmap(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t,
        const std::uint8_t*, GfRgb) override
    {
        // Width and height land in the fields that GfRect calls right and bottom, so these two are
        // sizes, not edges.
        drawn.push_back({ x, y, width, height });
    }
    std::vector<GfRect> drawn;
};

// A recorder drawing white text in the latin test font at 16 pixels.
std::unique_ptr<BitmapRecorder> recorder()
{
    auto text = std::make_unique<BitmapRecorder>();
    text->m_font = openFont(c_latinFont, 16);
    if (text->m_font && text->m_font->isValid())
        text->setTextColor(0xFFFFFFFF, 255);
    return text;
}

TEST(GfLayoutCache, ALabelDrawnAgainReusesItsLinesUntilTheFontResizes)
{
    const std::unique_ptr<BitmapRecorder> recorded = recorder();
    BitmapRecorder& text = *recorded;
    ASSERT_TRUE(text.m_font && text.m_font->isValid());
    const GfRect rect { 0, 0, 299, 39 };
    const GfWideString label = wide(U"Living Room 21");
    text.layout(rect, 0x11, {}, false, label, nullptr);
    const std::vector<GfRect> first = text.drawn;
    ASSERT_FALSE(first.empty());
    GfLayoutCache& cache = text.m_font->layoutCache();
    // Holding this pointer keeps the lines alive, so a fresh layout cannot land at the same
    // address and pass the equality check by chance.
    const GfLayoutCache::Lines kept = cache.find(label, 0);
    ASSERT_TRUE(kept);

    text.drawn.clear();
    text.layout(rect, 0x11, {}, false, label, nullptr);
    EXPECT_EQ(cache.find(label, 0), kept);
    ASSERT_EQ(text.drawn.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(text.drawn[i].left == first[i].left && text.drawn[i].top == first[i].top) << i;

    text.layout(rect, 0x11, {}, true, label, nullptr); // wrapped at the width: lines of their own
    // The rectangle's edges are inclusive, so 0 to 299 gives a wrap width of 300.
    EXPECT_TRUE(cache.find(label, 300));

    text.m_font->setSize(30);
    EXPECT_EQ(cache.size(), 0u);
    text.drawn.clear();
    text.layout(rect, 0x11, {}, false, label, nullptr);
    ASSERT_EQ(text.drawn.size(), first.size());
    EXPECT_GT(text.drawn.back().left, first.back().left); // laid out afresh at the larger size
}

// A text too long to keep whole: its paragraphs are kept, each at the
// paragraph level the text's first paragraph gave it, and an edit lays out
// again only the paragraph it changed.
TEST(GfLayoutCache, ALongTextKeepsItsParagraphsAtTheirLevel)
{
    const std::unique_ptr<BitmapRecorder> recorded = recorder();
    BitmapRecorder& text = *recorded;
    ASSERT_TRUE(text.m_font && text.m_font->isValid());
    const GfRect rect { 0, 0, 299, 599 };
    // Hebrew first: every paragraph after it is right-to-left, so a trailing
    // "!" stands at the left of its line.
    std::u32string body = U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD\n";
    // Thirty lines of 12 characters after a first one of 10 make 370. The letters start over after
    // z, so b, for example, comes at i = 1 and again at i = 27.
    for (int i = 0; i < 30; ++i)
        body += U"line " + std::u32string(1, U'a' + i % 26) + U", ok!\n";
    const GfWideString long1 = wide(body);
    ASSERT_GT(long1.size(), GfLayoutCache::c_maxChars);
    GfLayoutCache& cache = text.m_font->layoutCache();

    text.layout(rect, 0x11, {}, true, long1, nullptr);
    const std::vector<GfRect> fresh = text.drawn;
    ASSERT_FALSE(fresh.empty());

    EXPECT_FALSE(cache.find(long1, 300));
    const std::u16string lineB = u"line b, ok!";
    const GfLayoutCache::Lines keptB = cache.findParagraph(lineB, 1, 300).lines;
    ASSERT_TRUE(keptB);
    EXPECT_FALSE(cache.findParagraph(lineB, GfParagraphLayout::c_defaultLtr, 300).lines);

    text.drawn.clear();
    text.layout(rect, 0x11, {}, true, long1, nullptr); // every paragraph from the cache
    ASSERT_EQ(text.drawn.size(), fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i)
        EXPECT_TRUE(text.drawn[i] == fresh[i]) << i;
    EXPECT_EQ(cache.findParagraph(lineB, 1, 300).lines, keptB);
    EXPECT_FALSE(cache.findParagraph(lineB, GfParagraphLayout::c_defaultLtr, 300).lines);

    // Replaces the first "line c" only; the one from i = 28 stays as it was.
    body.replace(body.find(U"line c"), 6, U"line C");
    text.layout(rect, 0x11, {}, true, wide(body), nullptr);
    EXPECT_EQ(cache.findParagraph(lineB, 1, 300).lines, keptB);
    EXPECT_TRUE(cache.findParagraph(u"line C, ok!", 1, 300).lines);
}

} // namespace
