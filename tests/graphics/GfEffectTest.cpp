/*
 * Checks how GfEffect::create spreads a glyph's coverage through a weight map into a coverage
 * block of its own, and how a glyph carries the result. kernel and EffectGlyph build the two
 * inputs, create combines them, and effectBytes copies the outcome for comparison. On both axes
 * the effect measures map size plus glyph size less one, and a spread byte is (coverage x weight)
 * >> 8. Broken definitions must leave an effect without bytes. A randomized test at the end holds
 * these rules against 4000 generated pairs.
 */
#include "graphics/GfEffect.h"
#include "graphics/GfEffectSource.h"
#include "graphics/GfGlyph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The pitch equals the width, so these maps have no padding. The map's length is not checked here,
// which lets the bad-definition rows pass a short one. startX and startY count cells from 1: (2,
// 2) is the centre of a 3 x 3 map.
GfEffectDef kernel(
    std::int32_t width, std::int32_t height, std::int32_t startX, std::int32_t startY, Bytes map, bool cutout = false)
{
    GfEffectDef def;
    def.width = def.pitch = width;
    def.height = height;
    def.startX = startX;
    def.startY = startY;
    def.cutout = cutout;
    def.pixelMap = std::make_shared<const Bytes>(std::move(map));
    return def;
}

// A glyph at left 3, top 10 with the given coverage rows (pitch = width + 2,
// so that rows lie apart as FreeType's often do).
struct EffectGlyph {
    EffectGlyph(std::int32_t width, std::int32_t rows, const Bytes& cells)
    {
        std::int32_t pitch = width + 2;
        // Padding is 0xEE rather than 0, so code that steps by width instead of pitch would pick
        // up coverage that the expected bytes do not contain.
        Bytes padded(std::size_t(pitch) * rows, 0xEE);
        for (std::int32_t y = 0; y < rows; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                padded[y * pitch + x] = cells[y * width + x];
        glyph.setBitmap(9, 3, 10, width, rows, pitch, padded.data());
    }
    GfGlyph glyph;
};

Bytes effectBytes(const GfEffect& effect)
{
    if (!effect.bytes())
        return {};
    return Bytes(effect.bytes(), effect.bytes() + effect.m_rows * effect.m_pitch);
}

TEST(GfEffectSpread, OneByOneMapKeepsGlyphPlaceAndScalesCoverage)
{
    EffectGlyph g(2, 2, { 255, 128, 0, 1 });
    GfEffect effect;
    effect.create(g.glyph, kernel(1, 1, 1, 1, { 255 }));
    EXPECT_EQ(effect.m_left, 3);
    EXPECT_EQ(effect.m_top, 10);
    EXPECT_EQ(effect.m_width, 2);
    EXPECT_EQ(effect.m_rows, 2);
    EXPECT_EQ(effect.m_pitch, 2);
    // The shift divides by 256, not 255, so even full weight loses a little: 255 x 255 = 65025
    // gives 254, 128 gives 127 and 1 gives 0.
    EXPECT_EQ(effectBytes(effect), (Bytes { 254, 127, 0, 0 }));
    // Four bytes are 2 rows at pitch 2: the effect packs its rows and does not take over the
    // glyph's pitch of 4.
    EXPECT_EQ(effect.m_size, static_cast<std::int32_t>(sizeof(GfEffect)) + 4);
}

TEST(GfEffectSpread, ThreeByThreeGrowsOnePixelEachWay)
{
    // One covered pixel in the middle of a 3 x 3 glyph.
    EffectGlyph g(3, 3, { 0, 0, 0, 0, 255, 0, 0, 0, 0 });
    GfEffect effect;
    effect.create(g.glyph, kernel(3, 3, 2, 2, Bytes(9, 255)));
    // The anchor's distance from the first cell moves the origin: left is 3 - (2 - 1) = 2 and top
    // is 10 + (2 - 1) = 11, as top counts upwards.
    EXPECT_EQ(effect.m_left, 2);
    EXPECT_EQ(effect.m_top, 11);
    EXPECT_EQ(effect.m_width, 5);
    EXPECT_EQ(effect.m_rows, 5);
    Bytes expected(25, 0);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            expected[y * 5 + x] = 254;
    EXPECT_EQ(effectBytes(effect), expected);

    // The effect is already filled, so this also shows that a second create replaces the old
    // bytes.
    effect.create(g.glyph, kernel(3, 3, 2, 2, Bytes(9, 255), true));
    expected[2 * 5 + 2] = 0; // under the fully covered glyph pixel
    EXPECT_EQ(effectBytes(effect), expected);
}

TEST(GfEffectSpread, CutOutKeepsAboutHalfUnderAHalfCoveredPixel)
{
    EffectGlyph g(1, 1, { 128 });
    GfEffect effect;
    effect.create(g.glyph, kernel(3, 3, 2, 2, Bytes(9, 255), true));
    ASSERT_EQ(effect.m_width, 3);
    // 127 spread, then (127 x (255 - 128)) >> 8.
    EXPECT_EQ(effectBytes(effect)[4], (127 * 127) >> 8);
    // The corner lies outside the one-pixel glyph, so the cut-out leaves its 127 alone, while the
    // centre above drops to 63.
    EXPECT_EQ(effectBytes(effect)[0], 127);
}

TEST(GfEffectSpread, SingleWeightMakesShiftedCopy)
{
    EffectGlyph g(2, 1, { 200, 100 });
    Bytes map(9, 0);
    map[8] = 255; // cell (3, 3), counted from 1
    GfEffect effect;
    // With the anchor on the first cell the origin stays put, and the weight in the last cell
    // carries both pixels two columns right and two rows down.
    effect.create(g.glyph, kernel(3, 3, 1, 1, map));
    EXPECT_EQ(effect.m_left, 3);
    EXPECT_EQ(effect.m_top, 10);
    ASSERT_EQ(effect.m_width, 4);
    ASSERT_EQ(effect.m_rows, 3);
    Bytes expected(12, 0);
    expected[2 * 4 + 2] = (200 * 255) >> 8;
    expected[2 * 4 + 3] = (100 * 255) >> 8;
    EXPECT_EQ(effectBytes(effect), expected);
}

TEST(GfEffectSpread, OverlapKeepsTheMaximum)
{
    EffectGlyph g(2, 1, { 100, 100 });
    GfEffect effect;
    effect.create(g.glyph, kernel(3, 1, 2, 1, Bytes(3, 255)));
    // The two pixels reach columns 0 to 2 and 1 to 3. Both give (100 x 255) >> 8 = 99 in the
    // shared columns, where a sum would show 198.
    EXPECT_EQ(effectBytes(effect), (Bytes { 99, 99, 99, 99 }));
}

TEST(GfEffectSpread, GlyphWithoutCoverageGivesZeroedMapSizeLessOne)
{
    GfGlyph empty;
    GfEffect effect;
    effect.create(empty, kernel(3, 4, 2, 2, Bytes(12, 255)));
    // A fresh glyph has no width or rows, which leaves 3 + 0 - 1 = 2 by 4 + 0 - 1 = 3. Such an
    // effect still has bytes, unlike one made from a bad definition.
    EXPECT_EQ(effect.m_width, 2);
    EXPECT_EQ(effect.m_rows, 3);
    EXPECT_EQ(effectBytes(effect), Bytes(6, 0));
}

struct GfEffectBadRow {
    const char* name;
    GfEffectDef def;
};

class GfEffectBadDefinition : public ::testing::TestWithParam<GfEffectBadRow> { };

TEST_P(GfEffectBadDefinition, GivesEmptyEffect)
{
    EffectGlyph g(2, 2, { 255, 255, 255, 255 });
    GfEffect effect;
    effect.create(g.glyph, GetParam().def);
    EXPECT_EQ(effect.bytes(), nullptr);
    EXPECT_EQ(effect.m_rows * effect.m_width, 0);
    EXPECT_EQ(effect.m_size, static_cast<std::int32_t>(sizeof(GfEffect)));
}

GfEffectDef withoutMap()
{
    GfEffectDef def = kernel(3, 3, 2, 2, {});
    // kernel makes a vector even for an empty map; only the reset gives a null pointer.
    def.pixelMap.reset();
    return def;
}

GfEffectDef narrowPitch()
{
    GfEffectDef def = kernel(3, 3, 2, 2, Bytes(9, 255));
    def.pitch = 2;
    return def;
}

// The 8 weights fall one short of 3 x 3, while the zero and negative sizes come with a full 9, so
// that length is not the cause there. The two anchor rows have a valid one-cell map and fail on
// the anchor alone, which lies almost 2^31 cells away.
INSTANTIATE_TEST_SUITE_P(Definitions, GfEffectBadDefinition,
    ::testing::Values(GfEffectBadRow { "MapShorterThanSize", kernel(3, 3, 2, 2, Bytes(8, 255)) },
        GfEffectBadRow { "NoMap", withoutMap() }, GfEffectBadRow { "PitchBelowWidth", narrowPitch() },
        GfEffectBadRow { "ZeroWidth", kernel(0, 3, 1, 1, Bytes(9, 255)) },
        GfEffectBadRow { "NegativeHeight", kernel(3, -3, 1, 1, Bytes(9, 255)) },
        GfEffectBadRow { "AnchorFarLeft", kernel(1, 1, -0x7FFFFFF0, 1, { 255 }) },
        GfEffectBadRow { "AnchorFarBelow", kernel(1, 1, 1, 0x7FFFFFF0, { 255 }) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GfEffectBounds, AnchorOutsideTheMapCutsOutOnlyWhatIsInside)
{
    EffectGlyph g(2, 2, { 255, 255, 255, 255 });
    GfEffect effect;
    // Anchor 0 lies one cell before the map, so the effect sits one pixel right of and below the
    // glyph. Glyph pixels in column 0 or row 0 would index position -1, and the cut-out must skip
    // them.
    effect.create(g.glyph, kernel(1, 1, 0, 0, { 255 }, true));
    ASSERT_EQ(effect.m_width, 2);
    // The byte under glyph pixel (gx, gy) is (gx - 1, gy - 1): only (1, 1) has one.
    EXPECT_EQ(effectBytes(effect), (Bytes { 0, 254, 254, 254 }));
}

// The effect source the registry installs; a local one here.
class GfEffectTestSource : public GfEffectSource {
public:
    bool getEffectDef(std::uint32_t number, GfEffectDef& def) const override
    {
        if (number != 3)
            return false;
        def = kernel(3, 3, 2, 2, Bytes(9, 255));
        return true;
    }
};

TEST(GfEffectSource, GlyphEffectComesFromTheInstalledSource)
{
    // Static, so that the pointer given to install stays valid after this test body ends.
    static GfEffectTestSource source;
    const GfEffectSource* before = GfEffectSource::installed();
    GfEffectSource::install(&source);
    EffectGlyph g(2, 2, { 255, 255, 255, 255 });
    g.glyph.setEffect(3);
    ASSERT_NE(g.glyph.effect(), nullptr);
    EXPECT_EQ(g.glyph.effect()->m_width, 4);
    // The glyph counts its padding too: 2 rows at pitch 4 are 8 bytes, and the effect adds 4 x 4 =
    // 16.
    EXPECT_EQ(g.glyph.cacheSize(), sizeof(GfGlyph) + 2 * 4 + sizeof(GfEffect) + 16);

    g.glyph.setEffect(7); // no such effect: an empty one
    ASSERT_NE(g.glyph.effect(), nullptr);
    EXPECT_EQ(g.glyph.effect()->bytes(), nullptr);
    g.glyph.setEffect(0);
    EXPECT_EQ(g.glyph.effect(), nullptr);
    EXPECT_EQ(g.glyph.cacheSize(), sizeof(GfGlyph) + 2 * 4);
    GfEffectSource::install(before);
}

TEST(GfGlyphBitmap, CoverageNeedsPitchAtLeastWidth)
{
    Bytes cells(8, 255);
    GfGlyph glyph;
    // Width 4 over pitch 3 would make rows overlap, so the bitmap is refused, yet the advance of 5
    // is kept.
    glyph.setBitmap(5, 1, 2, 4, 2, 3, cells.data());
    EXPECT_EQ(glyph.coverage(), nullptr);
    EXPECT_EQ(glyph.m_advance, 5);
    EXPECT_EQ(glyph.m_rows * glyph.m_width, 0);
    EXPECT_EQ(glyph.cacheSize(), sizeof(GfGlyph));
}

} // namespace

namespace {

// Definitions as a project file may state them, over glyphs of every shape:
// whatever the sizes, anchors and map lengths, an effect either fits its
// stated geometry exactly or stays empty (ASan watches every read and write).
TEST(GfEffectRandom, AnyDefinitionOverAnyGlyphStaysInBounds)
{
    // The fixed seed makes a failing round, whose number the assertions print, come back on the
    // next run.
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat in short cycles, so they are dropped, which
        // leaves 24-bit values.
        return state >> 8;
    };
    // Gives -2 to 9, so that zero and negative sizes turn up often.
    auto small = [&] { return static_cast<std::int32_t>(next() % 12) - 2; };
    for (int round = 0; round < 4000; ++round) {
        GfEffectDef def;
        def.width = small();
        def.height = small();
        def.pitch = next() % 4 ? def.width : small();
        // About one anchor in 16 is huge: the shift moves 24 random bits to the top of the word,
        // so the cast can give either sign.
        def.startX = next() % 16 ? small() : static_cast<std::int32_t>(next() << 8);
        def.startY = next() % 16 ? small() : -static_cast<std::int32_t>(next() << 8);
        def.cutout = next() % 2;
        Bytes map(next() % 64);
        for (auto& w : map)
            w = static_cast<std::uint8_t>(next());
        def.pixelMap = std::make_shared<const Bytes>(map);

        std::int32_t width = next() % 20;
        std::int32_t rows = next() % 20;
        std::int32_t pitch = width + next() % 3;
        Bytes coverage(std::size_t(pitch) * rows);
        for (auto& c : coverage)
            c = static_cast<std::uint8_t>(next());
        GfGlyph glyph;
        glyph.setBitmap(7, small(), small(), width, rows, pitch, coverage.data());

        GfEffect effect;
        effect.create(glyph, def);
        if (!effect.bytes())
            continue;
        ASSERT_EQ(effect.m_width, def.width + glyph.m_width - 1) << round;
        ASSERT_EQ(effect.m_rows, def.height + glyph.m_rows - 1) << round;
        ASSERT_EQ(effect.m_size, static_cast<std::int32_t>(sizeof(GfEffect)) + effect.m_rows * effect.m_pitch);
        // No byte above what the strongest pixel under the strongest weight gives.
        unsigned strongest = 0;
        unsigned heaviest = 0;
        for (std::int32_t y = 0; y < glyph.m_rows; ++y)
            for (std::int32_t x = 0; x < glyph.m_width; ++x)
                strongest = std::max<unsigned>(strongest, glyph.coverage()[y * glyph.m_pitch + x]);
        for (std::int32_t y = 0; y < def.height; ++y)
            for (std::int32_t x = 0; x < def.width; ++x)
                heaviest = std::max<unsigned>(heaviest, map[std::size_t(y) * def.pitch + x]);
        // Overlaps take the maximum and the cut-out only lowers a byte, so the largest product
        // bounds the whole effect.
        for (std::int32_t i = 0; i < effect.m_rows * effect.m_pitch; ++i)
            ASSERT_LE(effect.bytes()[i], (strongest * heaviest) >> 8) << round;
    }
}

} // namespace
