/*
 * Checks GfFont against real font files: metrics, glyph rendering and caching, raw tables, and the
 * mapping from characters to glyph indexes. A glyph request passes from the font through the
 * shared GfFontEngine, whose hit and miss counters show whether the cache answered. Failures come
 * back as empty glyphs, zero metrics or null tables, not as null glyphs. Glyphs and tables are
 * shared references that outlast eviction and, for glyphs, the font itself. The character tests
 * build fonts with cmap tables of their own, and compare the normal mapping with FreeType's.
 */
#include "graphics/GfFont.h"
#include "graphics/GfFontEngine.h"

#include "FontTestFiles.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

using namespace fonttest;

namespace {

// Packs four characters with the first in the top byte, so tags compare as numbers in the order of
// their text: "head" becomes 0x68656164. The casts to uint8_t stop a negative char from spilling
// ones into the higher bytes.
constexpr std::uint32_t tag(const char t[5])
{
    return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16
        | std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint8_t(t[3]);
}

// Effect 3 is a 3 x 3 spread, every other number has none.
class GfFontFixture : public ::testing::Test {
protected:
    // As a fixture member, the effect exists for the whole of a test and is set up anew for the
    // next one.
    ScopedTestEffect m_effect { 3, 3, Bytes(9, 255) };
};

using GfFontMetrics = GfFontFixture;

TEST_F(GfFontMetrics, SizeTwentyReportsTwentyPixelsPerEm)
{
    auto font = openFont(c_latinFont, 20);
    ASSERT_TRUE(font->isValid());
    EXPECT_EQ(font->getXPixelsPerEm(), 20.0f);
    EXPECT_EQ(font->getYPixelsPerEm(), 20.0f);
    EXPECT_EQ(font->getScaleFactorX(), 1.0f);
    EXPECT_EQ(font->getScaleFactorY(), 1.0f);
    EXPECT_EQ(font->getUnitsPerEM(), 2048);
    EXPECT_GT(font->getAscent(), 0);
    EXPECT_LT(font->getDescent(), 0);
    // Descent is negative, below the baseline, so subtracting it adds its depth to the ascent.
    EXPECT_EQ(font->getLineHeight(), font->getAscent() - font->getDescent());
    EXPECT_TRUE(font->hasKerning());
}

struct GfFontSizeRow {
    const char* name;
    std::int32_t size;
};

class GfFontBadSize : public ::testing::TestWithParam<GfFontSizeRow> { };

TEST_P(GfFontBadSize, KeepsZeroMetricsAndRendersEmpty)
{
    auto font = openFont(c_latinFont, GetParam().size);
    // The file itself loads, so the font counts as valid; only the size is refused. Callers have
    // to expect zero metrics and a null shaper from a valid font.
    EXPECT_TRUE(font->isValid());
    EXPECT_EQ(font->getLineHeight(), 0);
    EXPECT_EQ(font->getAscent(), 0);
    EXPECT_EQ(font->getXPixelsPerEm(), 0.0f);
    GfGlyphRef glyph = font->getGlyph(font->mapCharToGlyph('A'), 0);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->coverage(), nullptr);
    EXPECT_FALSE(font->getShaper());
}

INSTANTIATE_TEST_SUITE_P(Sizes, GfFontBadSize,
    ::testing::Values(GfFontSizeRow { "Zero", 0 }, GfFontSizeRow { "Negative", -12 }, GfFontSizeRow { "Huge", 100000 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GfFontMetrics, MissingFileLeavesLoadErrorAndNoGlyphs)
{
    GfFont font(7);
    font.setFontFile(GfString("/nonexistent/font.ttf"), 0);
    font.setSize(20);
    EXPECT_FALSE(font.isValid());
    EXPECT_NE(font.getLoadError(), 0);
    EXPECT_EQ(font.getLineHeight(), 0);
    GfGlyphRef glyph = font.getGlyph(36, 0);
    // Even a font that failed to load hands out a glyph object, so layout can go on with an
    // advance of 0.
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->m_advance, 0);
    EXPECT_EQ(font.getKerning('A', 'V'), 0);
    EXPECT_FALSE(font.getFontTable(tag("cmap")));
}

TEST_F(GfFontMetrics, FontWithoutFileCachesEmptyGlyphs)
{
    GfFont font(8);
    EXPECT_TRUE(font.isValid());
    GfGlyphRef first = font.getGlyph(5, 0);
    GfGlyphRef second = font.getGlyph(5, 0);
    // One shared pointer for both requests shows that an empty glyph is cached like a rendered
    // one.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->m_advance, 0);
    EXPECT_EQ(font.mapCharToGlyph('A'), 0u);
}

using GfFontGlyphs = GfFontFixture;

TEST_F(GfFontGlyphs, SecondRequestComesFromTheCache)
{
    auto font = openFont(c_latinFont, 18);
    GfFontEngine* engine = GfFontEngine::getInstance();
    std::uint32_t a = font->mapCharToGlyph('A');
    GfGlyphRef first = font->getGlyph(a, 0);
    // The engine is one instance shared by the tests, so its counters are compared with their
    // values here and not with fixed numbers.
    std::uint64_t misses = engine->glyphMisses();
    std::uint64_t hits = engine->glyphHits();
    GfGlyphRef second = font->getGlyph(a, 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(engine->glyphMisses(), misses);
    EXPECT_EQ(engine->glyphHits(), hits + 1);
    EXPECT_GT(first->m_advance, 0);
    ASSERT_NE(first->coverage(), nullptr);
    EXPECT_GT(first->m_rows, 0);
    EXPECT_GE(first->m_pitch, first->m_width);
}

TEST_F(GfFontGlyphs, EffectNumbersAreCachedApart)
{
    auto font = openFont(c_latinFont, 18);
    std::uint32_t a = font->mapCharToGlyph('A');
    GfGlyphRef plain = font->getGlyph(a, 0);
    GfGlyphRef glowing = font->getGlyph(a, 3);
    EXPECT_NE(plain, glowing);
    EXPECT_EQ(plain->effect(), nullptr);
    ASSERT_NE(glowing->effect(), nullptr);
    // A 3 x 3 map adds 3 - 1 = 2 columns to the glyph's width.
    EXPECT_EQ(glowing->effect()->m_width, glowing->m_width + 2);
    EXPECT_EQ(glowing->cacheSize(), plain->cacheSize() + static_cast<std::uint32_t>(glowing->effect()->m_size));
    EXPECT_EQ(font->getGlyph(a, 3), glowing);
}

TEST_F(GfFontGlyphs, KeysNameFaceAndSizeNotOnlyTheNumber)
{
    // Two fonts of one number (a project reloaded with other files) never
    // share glyphs, nor does one font across a size change.
    auto sans = openFont(c_latinFont, 20, 5);
    auto mono = openFont(c_monoFont, 20, 5);
    // A bare index, used in both fonts: with number, index and size equal, only the face can tell
    // the two requests apart.
    std::uint32_t glyph = 36;
    GfGlyphRef fromSans = sans->getGlyph(glyph, 0);
    GfGlyphRef fromMono = mono->getGlyph(glyph, 0);
    EXPECT_NE(fromSans, fromMono);
    sans->setSize(40);
    GfGlyphRef bigger = sans->getGlyph(glyph, 0);
    EXPECT_NE(bigger, fromSans);
    EXPECT_GT(bigger->m_rows, fromSans->m_rows);
}

TEST_F(GfFontGlyphs, DeletedGlyphMarkHasNoAdvanceAndIsNotRendered)
{
    auto font = openFont(c_latinFont, 18);
    GfFontEngine* engine = GfFontEngine::getInstance();
    std::uint64_t lookups = engine->glyphHits() + engine->glyphMisses();
    // Starts at 5 so that the zeros checked below must have been written by the call.
    GfFontPoint point { 5.0f, 5.0f };
    font->getGlyphAdvance(0xFFFF, point);
    EXPECT_EQ(point.fX, 0.0f);
    EXPECT_EQ(point.fY, 0.0f);
    font->getGlyphAdvance(0xFFFE, point);
    EXPECT_EQ(point.fX, 0.0f);
    // The sum of hits and misses has not moved, so the marks were answered without asking the
    // cache at all.
    EXPECT_EQ(engine->glyphHits() + engine->glyphMisses(), lookups);
    font->getGlyphAdvance(font->mapCharToGlyph('M'), point);
    EXPECT_GT(point.fX, 0.0f);
}

// The shaper's batches walk arrays of records (byte strides) and must answer
// exactly as one request per character or glyph.
TEST_F(GfFontGlyphs, BatchesAnswerAsSingleRequests)
{
    struct Record {
        std::uint32_t value;
        std::uint32_t other[3];
    };
    auto font = openFont(c_latinFont, 18);
    const std::uint32_t chars[] = { 'A', 'g', 0xE9, ' ', 'W', 0x10FFFD, 'B' };
    constexpr unsigned n = sizeof chars / sizeof chars[0];
    Record in[n] {};
    Record out[n] {};
    for (unsigned i = 0; i < n; ++i) {
        in[i].value = chars[i];
        // The sevens mark memory the batch must leave alone: the fields between the strides and
        // the records after the point where it stops.
        out[i] = { 7, { 7, 7, 7 } };
    }
    // The first character without a glyph ends the batch.
    EXPECT_EQ(font->mapCharsToGlyphs(n, &in[0].value, sizeof(Record), &out[0].value, sizeof(Record)), 5u);
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i].value, font->mapCharToGlyph(chars[i])) << i;
        EXPECT_EQ(out[i].other[0], 7u);
    }
    EXPECT_EQ(out[5].value, 7u);

    Record glyphs[4] {};
    glyphs[0].value = font->mapCharToGlyph('M');
    glyphs[1].value = 0xFFFF; // a deleted-glyph mark
    glyphs[2].value = font->mapCharToGlyph('i');
    glyphs[3].value = font->mapCharToGlyph(' ');
    Record advances[4] {};
    font->getGlyphAdvances(
        4, &glyphs[0].value, sizeof(Record), reinterpret_cast<std::int32_t*>(&advances[0].value), sizeof(Record));
    for (unsigned i = 0; i < 4; ++i) {
        GfFontPoint point;
        font->getGlyphAdvance(glyphs[i].value, point);
        // The batch answers in 64ths of a pixel while getGlyphAdvance gives pixels, so an advance
        // of 15 appears here as 960.
        EXPECT_EQ(static_cast<std::int32_t>(advances[i].value), static_cast<std::int32_t>(point.fX) * 64) << i;
        EXPECT_EQ(advances[i].other[0], 0u);
    }
    EXPECT_GT(advances[0].value, advances[2].value);
    // Unlike a character without a glyph, a deleted mark does not end the batch: it gets 0 and the
    // space after it is still measured.
    EXPECT_EQ(advances[1].value, 0u);
}

TEST_F(GfFontGlyphs, IndexBeyondSixteenBitsIsEmptyAndUncached)
{
    auto font = openFont(c_latinFont, 18);
    GfGlyphRef real = font->getGlyph(36, 0);
    // The low 16 bits of this index are 36 as well. If the key were cut to 16 bits, the request
    // would find the real glyph, or its empty answer would replace that one.
    GfGlyphRef wide = font->getGlyph(0x10000 + 36, 0);
    EXPECT_EQ(wide->coverage(), nullptr);
    EXPECT_EQ(font->getGlyph(36, 0), real);
}

TEST_F(GfFontGlyphs, GlyphPointOfAnOutline)
{
    auto font = openFont(c_latinFont, 18);
    GfFontPoint point;
    std::uint32_t a = font->mapCharToGlyph('A');
    EXPECT_TRUE(font->getGlyphPoint(a, 0, point));
    // A point number past the end of the outline, or below 0, is refused instead of read.
    EXPECT_FALSE(font->getGlyphPoint(a, 100000, point));
    EXPECT_FALSE(font->getGlyphPoint(a, -1, point));
}

TEST_F(GfFontGlyphs, KerningPairInWholePixels)
{
    auto font = openFont(c_latinFont, 40);
    // Kerning takes characters, not glyph indexes. A negative value draws the pair together, and
    // the size of 40 is large enough for it to come to at least one whole pixel.
    EXPECT_LT(font->getKerning('A', 'V'), 0);
    auto arabic = openFont(c_arabicFont, 40); // GPOS only: no kerning pairs
    EXPECT_FALSE(arabic->hasKerning());
    EXPECT_EQ(arabic->getKerning('A', 'V'), 0);
}

TEST_F(GfFontGlyphs, GlyphOutlivesItsFont)
{
    GfGlyphRef glyph;
    {
        auto font = openFont(c_latinFont, 22);
        // Asks for effect 3 too, so the glyph that is left behind carries both a bitmap and an
        // effect.
        glyph = font->getGlyph(font->mapCharToGlyph('W'), 3);
    }
    ASSERT_NE(glyph->coverage(), nullptr);
    unsigned sum = 0;
    // Reads every byte, padding included, so that memory released together with the font would be
    // touched here.
    for (std::int32_t i = 0; i < glyph->m_rows * glyph->m_pitch; ++i)
        sum += glyph->coverage()[i];
    EXPECT_GT(sum, 0u);
}

using GfFontTables = GfFontFixture;

TEST_F(GfFontTables, SixthTableEvictsTheLowestTag)
{
    auto font = openFont(c_latinFont, 18);
    GfFontTableRef os2 = font->getFontTable(tag("OS/2"));
    ASSERT_TRUE(os2);
    for (const char* t : { "cmap", "head", "hhea", "maxp" })
        ASSERT_TRUE(font->getFontTable(tag(t))) << t;
    EXPECT_EQ(font->cachedTableCount(), 5u);
    // This lookup does not save the table: the cache drops the lowest tag, not the least recently
    // used. Capital 'O' (0x4F) sorts before the lower-case letters of the other five tags.
    EXPECT_EQ(font->getFontTable(tag("OS/2")), os2); // still cached
    ASSERT_TRUE(font->getFontTable(tag("post")));
    EXPECT_EQ(font->cachedTableCount(), 5u);
    GfFontTableRef again = font->getFontTable(tag("OS/2")); // 'OS/2' was lowest
    // os2 still holds the old table, so its address cannot have been used again, and a different
    // pointer does mean a fresh load.
    EXPECT_NE(again, os2);
    EXPECT_EQ(*again, *os2); // and the table handed out before stays whole
    EXPECT_FALSE(font->getFontTable(tag("ZZZZ")));
}

TEST_F(GfFontTables, TableMatchesTheFile)
{
    auto font = openFont(c_latinFont, 18);
    GfFontTableRef head = font->getFontTable(tag("head"));
    ASSERT_TRUE(head);
    // sfntTable supplies the expected bytes from the same file without going through GfFont.
    EXPECT_EQ(*head, sfntTable(c_latinFont, "head"));
}

using GfFontCharacters = GfFontFixture;

// The font's mapping over the BMP agrees with FreeType's (its cmap reader
// for Unicode fonts).
TEST_F(GfFontCharacters, MapsAsFreeTypeOverTheBmp)
{
    for (const char* path : { c_latinFont, c_arabicFont }) {
        auto font = openFont(path, 16);
        FT_Library library;
        FT_Init_FreeType(&library);
        FT_Face face;
        ASSERT_EQ(FT_New_Face(library, path, 0, &face), 0);
        for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
            if (font->mapCharToGlyph(c) != FT_Get_Char_Index(face, c)) {
                // Not a fatal failure, so the loop stops at the first mismatch but the FreeType
                // objects are still released.
                ADD_FAILURE() << path << std::hex << " U+" << c;
                break;
            }
        }
        // The face goes first, because FT_Done_FreeType also destroys the faces still open in its
        // library.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
}

TEST_F(GfFontCharacters, SymbolFontMapsThroughThePrivateUseAlias)
{
    // Declared before the fonts made in it, so it is destroyed after them.
    TempSysRoot root;
    // Only a symbol subtable: F041..F05A to the glyphs of A..Z.
    auto font = openFont(c_latinFont, 16);
    std::uint32_t glyphA = font->mapCharToGlyph('A');
    // Format 4 adds the delta modulo 65536. Were glyphA 36, then 36 - 0xF041 would be stored as
    // 4067, and 0xF041 + 4067 = 65572 wraps to 36. The 0xFFFF segment is the end mark the format
    // requires, and its delta of 1 maps it to glyph 0.
    Bytes cmap = cmapTable({ { 3, 0,
        format4({ { 0xF041, 0xF05A, static_cast<std::int16_t>(glyphA - 0xF041), {} }, { 0xFFFF, 0xFFFF, 1, {} } }) } });
    auto symbol = fontWithCmap(cmap, root.root(), "symbol.ttf", 9);
    ASSERT_TRUE(symbol->isValid());
    EXPECT_EQ(symbol->mapCharToGlyph(0xF041), glyphA);
    // A code missing from the table is tried again at 0xF000 above it, so 0x41 finds 0xF041. 0x30
    // would become 0xF030, which lies outside the segment, and stays 0.
    EXPECT_EQ(symbol->mapCharToGlyph(0x41), glyphA);
    EXPECT_EQ(symbol->mapCharToGlyph(0x42), glyphA + 1);
    EXPECT_EQ(symbol->mapCharToGlyph(0x30), 0u);
}

TEST_F(GfFontCharacters, CorruptCmapFallsBackToFreeType)
{
    TempSysRoot root;
    // Segments beyond the table.
    auto font = fontWithCmap(cmapTable({ { 3, 1, { 0, 4, 0, 0, 0, 0, 0, 200 } } }), root.root(), "corrupt.ttf", 10);
    // 2 reports the fallback to FreeType; the test below gets 0 for a table that can be used.
    EXPECT_EQ(font->createCharMapper(), 2);
    // FreeType's own map, which it makes from the glyph names, answers.
    EXPECT_EQ(font->mapCharToGlyph('A'), 36u);
}

TEST_F(GfFontCharacters, GlyphIndexBeyondTheFaceIsTheMissingGlyph)
{
    TempSysRoot root;
    Bytes cmap = cmapTable({ { 3, 10, format12({ { 0x41, 0x41, 60000 }, { 0x42, 0x42, 36 } }) } });
    auto font = fontWithCmap(cmap, root.root(), "beyond.ttf", 11);
    EXPECT_EQ(font->createCharMapper(), 0);
    // An index of 60000 exceeds the face's glyph count and becomes 0, but the table stays in use:
    // 'B' in the next group still maps.
    EXPECT_EQ(font->mapCharToGlyph('A'), 0u);
    EXPECT_EQ(font->mapCharToGlyph('B'), 36u);
}

} // namespace
