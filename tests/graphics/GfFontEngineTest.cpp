/*
 * Checks the two halves of GfFontEngine: the ids it gives to pairs of font number and effect
 * number, and the glyph cache searched by key. Ids count up from 1, and when they run out the
 * numbering restarts and the cache is emptied, since old entries could otherwise answer for reused
 * ids. The cache is bounded by item count and by bytes, and shares ownership of its glyphs with
 * whoever holds them.
 */
#include "graphics/GfFontEngine.h"

#include <gtest/gtest.h>

namespace {

GfGlyphRef tinyGlyph(std::int32_t advance)
{
    auto glyph = std::make_shared<GfGlyph>();
    std::uint8_t pixel = 255;
    // The pixel is a local, so the glyph must keep its own copy of it.
    glyph->setBitmap(advance, 0, 1, 1, 1, 1, &pixel);
    return glyph;
}

TEST(GfFontEngineIds, HandedOutInOrderOfFirstRequest)
{
    GfFontEngine engine;
    EXPECT_EQ(engine.getFontId(3, 0), 1);
    EXPECT_EQ(engine.getFontId(3, 0), 1);
    EXPECT_EQ(engine.getFontId(4, 0), 2);
    EXPECT_EQ(engine.getFontId(3, 2), 3);
    EXPECT_EQ(engine.getFontKey(4, 0), 2);
}

TEST(GfFontEngineIds, PairsOfOneSumShareAnId)
{
    GfFontEngine engine;
    // The pair folds into number + effect x 65536: 3 + 65536 = 65539, the same as number 65539
    // without an effect.
    EXPECT_EQ(engine.getFontId(65539, 0), engine.getFontId(3, 1));
}

TEST(GfFontEngineIds, ReleasedNumberForgetsItsIds)
{
    GfFontEngine engine;
    std::int32_t number = engine.acquireGlyphNumber();
    std::int32_t other = engine.acquireGlyphNumber();
    EXPECT_NE(number, other);
    std::int32_t plain = engine.getFontId(number, 0);
    std::int32_t glowing = engine.getFontId(number, 3);
    std::int32_t kept = engine.getFontId(other, 0);
    engine.releaseGlyphNumber(number);
    EXPECT_NE(engine.getFontId(number, 0), plain);
    EXPECT_NE(engine.getFontId(number, 3), glowing);
    EXPECT_EQ(engine.getFontId(other, 0), kept);
}

TEST(GfFontEngineIds, LiveNumbersAreNeverHandedOutTwice)
{
    GfFontEngine engine;
    std::int32_t first = engine.acquireGlyphNumber();
    std::set<std::int32_t> seen { first };
    // With the first number still live, these 65534 rounds use up the rest of the range 1 to
    // 0xFFFF, so a running counter comes back to it and has to skip it.
    for (int i = 0; i < 0xFFFF - 1; ++i) {
        std::int32_t n = engine.acquireGlyphNumber();
        engine.releaseGlyphNumber(n);
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(seen.insert(engine.acquireGlyphNumber()).second);
    EXPECT_GT(*seen.begin(), 0);
    EXPECT_LE(*seen.rbegin(), 0xFFFF);
}

TEST(GfFontEngineIds, OutgrowingTheKeyStartsAfresh)
{
    GfFontEngine engine;
    for (std::int32_t n = 0; n < GfFontEngine::c_maxFontId; ++n)
        engine.getFontId(n, 0);
    engine.insertGlyph(tinyGlyph(1), 0x12345);
    ASSERT_TRUE(engine.findGlyph(0x12345));
    EXPECT_EQ(engine.getFontId(70000, 0), 1); // the next new pair
    EXPECT_FALSE(engine.findGlyph(0x12345));
    // This pair had id 6 before the restart; now it is merely the second one asked for.
    EXPECT_EQ(engine.getFontId(5, 0), 2);
}

TEST(GfFontEngineCache, FoundGlyphMovesToTheHead)
{
    GfFontEngine engine;
    engine.m_glyphCache->setMaxSize(1u << 30); // the item limit, not the bytes, decides here
    GfGlyphRef first = tinyGlyph(1);
    engine.insertGlyph(first, 1);
    for (std::int32_t key = 2; key <= GfCache<GfGlyphNode>::c_maxItems; ++key)
        engine.insertGlyph(tinyGlyph(2), key);
    EXPECT_EQ(engine.findGlyph(1), first); // now the most recent
    engine.insertGlyph(tinyGlyph(3), 50000); // the 4001st evicts the least recent
    EXPECT_TRUE(engine.findGlyph(1));
    EXPECT_FALSE(engine.findGlyph(2));
    EXPECT_TRUE(engine.findGlyph(3));
    EXPECT_EQ(engine.m_glyphCache->getItemCount(), GfCache<GfGlyphNode>::c_maxItems);
}

TEST(GfFontEngineCache, EvictedGlyphStaysWithItsHolder)
{
    GfFontEngine engine;
    GfGlyphRef held = tinyGlyph(7);
    engine.insertGlyph(held, 1);
    // Enough glyphs to pass the byte limit.
    std::uint32_t enough = GfFontEngine::c_glyphCacheBytes / held->cacheSize() + 1;
    for (std::uint32_t key = 2; key <= enough + 1; ++key)
        engine.insertGlyph(tinyGlyph(2), static_cast<std::int32_t>(key));
    EXPECT_FALSE(engine.findGlyph(1));
    EXPECT_EQ(held->m_advance, 7);
    EXPECT_EQ(held->coverage()[0], 255);
    // The cache has dropped its reference, and only the test's own is left.
    EXPECT_EQ(held.use_count(), 1);
}

TEST(GfFontEngineCache, CountsGlyphBytesAgainstItsLimit)
{
    GfFontEngine engine;
    EXPECT_EQ(engine.m_glyphCache->getMaxSize(), 131072u);
    EXPECT_EQ(engine.m_glyphCache->getName(), GfString("Font Glyph"));
    GfGlyphRef glyph = tinyGlyph(1);
    engine.insertGlyph(glyph, 9);
    EXPECT_EQ(engine.m_glyphCache->getCurSize(), glyph->cacheSize());
    // A null glyph is ignored and takes no place in the cache.
    engine.insertGlyph(nullptr, 10);
    EXPECT_EQ(engine.m_glyphCache->getItemCount(), 1);
    engine.insertGlyph(tinyGlyph(2), 9); // the same key replaces it
    EXPECT_NE(engine.findGlyph(9), glyph);
    EXPECT_EQ(engine.m_glyphCache->getItemCount(), 1);
}

} // namespace
