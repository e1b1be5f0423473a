/*
 * Checks which glyph a CMAPMapper gives for a character, using small cmap tables assembled in
 * memory and the tables of installed fonts. The first tests cover which subtable is chosen and
 * which tables yield no mapper at all. Lookups in format 4 segments and format 12 groups follow,
 * with damaged headers and values at the edges of the number ranges. Last, whole fonts are
 * compared with FreeType, code point by code point. Glyph 0 stands for "not mapped" throughout.
 */
#include "graphics/CMAPMapper.h"
#include "graphics/CMAPFormat4Mapper.h"
#include "graphics/CMAPGroupMapper.h"

#include "FontTestFiles.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

using namespace fonttest;

namespace {

// The usual last segment of a format 4 table.
const Segment c_finalSegment { 0xFFFF, 0xFFFF, 1, {} };

// A record holds platform, encoding and subtable bytes. The result is null if no record leads to a
// usable Unicode subtable.
std::unique_ptr<CMAPMapper> mapperOf(const std::vector<Record>& records)
{
    return CMAPMapper::createUnicodeMapper(cmapTable(records));
}

TEST(CMAPSubtableChoice, FullRepertoireBeforeBmpWhereverItStands)
{
    Bytes bmp = format4({ { 0x41, 0x41, 1, {} }, c_finalSegment }); // 'A' -> 0x42
    Bytes full = format12({ { 0x41, 0x41, 7 } });
    // The full table stands first, so a rule that just took the last record would answer 0x42;
    // glyph 7 shows that the kind decides before the position.
    auto mapper = mapperOf({ { 3, 10, full }, { 3, 1, bmp } });
    ASSERT_TRUE(mapper);
    EXPECT_EQ(mapper->unicodeToGlyph(0x41), 7u);
}

TEST(CMAPSubtableChoice, LastRecordOfAKindWins)
{
    Bytes first = format4({ { 0x41, 0x41, 1, {} }, c_finalSegment });
    Bytes second = format4({ { 0x41, 0x41, 2, {} }, c_finalSegment });
    auto mapper = mapperOf({ { 3, 1, first }, { 3, 1, second } });
    ASSERT_TRUE(mapper);
    // The deltas tell the records apart: 0x41 + 1 would be 0x42 from the first, and 0x41 + 2 is
    // 0x43 from the second.
    EXPECT_EQ(mapper->unicodeToGlyph(0x41), 0x43u);
}

struct CMAPNoMapperRow {
    const char* name;
    std::vector<Record> records;
};

class CMAPNoMapper : public ::testing::TestWithParam<CMAPNoMapperRow> { };

TEST_P(CMAPNoMapper, GivesNull)
{
    EXPECT_FALSE(mapperOf(GetParam().records));
}

Bytes format6()
{
    // A complete format 6 subtable of 12 bytes that maps 0x41 to glyph 5, so it is refused for its
    // format and not for being damaged.
    return { 0, 6, 0, 12, 0, 0, 0, 0x41, 0, 1, 0, 5 };
}

// The cut format 4 row announces 8 / 2 = 4 segments but ends before their arrays. The format 12
// row announces 9 groups, which need 9 * 12 = 108 bytes, with only 2 bytes left after the count.
INSTANTIATE_TEST_SUITE_P(Tables, CMAPNoMapper,
    ::testing::Values(CMAPNoMapperRow { "Format6", { { 3, 1, format6() } } },
        CMAPNoMapperRow { "OnlyAppleRoman", { { 1, 0, format6() } } },
        CMAPNoMapperRow { "OnlySymbol", { { 3, 0, format4({ c_finalSegment }) } } },
        CMAPNoMapperRow { "NoRecords", {} }, CMAPNoMapperRow { "SubtableOffsetBeyondTable", { { 3, 1, {} } } },
        CMAPNoMapperRow { "Format4CutShort", { { 3, 1, { 0, 4, 0, 0, 0, 0, 0, 8, 0, 4 } } } },
        CMAPNoMapperRow {
            "Format12GroupsBeyondTable", { { 3, 10, { 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0 } } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CMAPNoMapper, RecordCountBeyondTableReadsOnlyWhatIsThere)
{
    Bytes table = cmapTable({ { 3, 1, format4({ { 0x41, 0x41, 1, {} }, c_finalSegment }) } });
    // Bytes 2 and 3 are the big-endian record count, now 65535 with a single record present; that
    // record must still be found.
    table[2] = 0xFF;
    table[3] = 0xFF;
    auto mapper = CMAPMapper::createUnicodeMapper(table);
    ASSERT_TRUE(mapper);
    EXPECT_EQ(mapper->unicodeToGlyph(0x41), 0x42u);
    // This table ends in the middle of the record count, and the next has no bytes at all; both
    // give null instead of a read past the end.
    EXPECT_FALSE(CMAPMapper::createUnicodeMapper(Bytes { 0, 0, 0xFF }));
    EXPECT_FALSE(CMAPMapper::createUnicodeMapper(Bytes {}));
}

// The character is signed so that rows can pass negative values, which must map to glyph 0.
struct CMAPLookupRow {
    const char* name;
    std::int32_t character;
    std::uint32_t glyph;
};

class CMAPFormat4Lookup : public ::testing::TestWithParam<CMAPLookupRow> {
protected:
    static std::unique_ptr<CMAPMapper> mapper()
    {
        // A segment is first character, last character, delta and an optional glyph array, in
        // ascending order as the search needs. The sum is taken modulo 65536: 0xFFF0 + 0x20 is
        // 0x10010, which leaves 0x10. An array entry gets the delta added, 10 + 100 = 110, unless
        // it is 0, which stays "missing".
        return mapperOf({ { 3, 1,
            format4({ { 0x20, 0x7E, -29, {} }, // ' ' -> 3 ...
                { 0x100, 0x102, 100, { 10, 0, 12 } }, // array, then the delta
                { 0xF000, 0xF0FF, static_cast<std::int16_t>(0x1000 - 0xF000), {} },
                { 0xFFF0, 0xFFF0, 0x20, {} }, // wraps modulo 65536
                c_finalSegment }) } });
    }
};

TEST_P(CMAPFormat4Lookup, Maps)
{
    EXPECT_EQ(mapper()->unicodeToGlyph(GetParam().character), GetParam().glyph);
}

// 0x10041 must give 0 although its low 16 bits are 0x41, a mapped character: cutting it to 16 bits
// would give glyph 36. The final segment gives 0 because 0xFFFF + 1 wraps to 0.
INSTANTIATE_TEST_SUITE_P(Characters, CMAPFormat4Lookup,
    ::testing::Values(CMAPLookupRow { "DeltaOnly", 0x41, 0x41 - 29 }, CMAPLookupRow { "SegmentStart", 0x20, 3 },
        CMAPLookupRow { "SegmentEnd", 0x7E, 0x7E - 29 }, CMAPLookupRow { "BelowEverySegment", 0x1F, 0 },
        CMAPLookupRow { "BetweenSegments", 0x80, 0 }, CMAPLookupRow { "GlyphArrayPlusDelta", 0x100, 110 },
        CMAPLookupRow { "GlyphArrayZeroIsMissing", 0x101, 0 }, CMAPLookupRow { "GlyphArrayLast", 0x102, 112 },
        CMAPLookupRow { "PrivateUse", 0xF041, 0x1041 }, CMAPLookupRow { "DeltaWraps", 0xFFF0, 0x10 },
        CMAPLookupRow { "FinalSegmentMapsNothing", 0xFFFF, 0 }, CMAPLookupRow { "BeyondSixteenBits", 0x10041, 0 },
        CMAPLookupRow { "Negative", -1, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CMAPFormat4Bounds, RangeOffsetBeyondTableMapsNothing)
{
    Bytes sub = format4({ { 0x41, 0x42, 0, { 5, 6 } }, c_finalSegment });
    // Range offset of segment 0 (after 4 arrays of 2 segments and the pad).
    std::size_t at = 14 + 2 * 2 + 2 + 2 * 2 + 2 * 2;
    // This is the high byte of the offset, so it now points at least 0x7F00 bytes ahead, far
    // outside this small table.
    sub[at] = 0x7F;
    auto mapper = mapperOf({ { 3, 1, sub } });
    ASSERT_TRUE(mapper);
    EXPECT_EQ(mapper->unicodeToGlyph(0x41), 0u);
}

TEST(CMAPFormat4Bounds, WrongSearchHeaderStaysInsideTheArrays)
{
    std::vector<Segment> segments;
    for (std::uint16_t i = 0; i < 5; ++i)
        segments.push_back({ static_cast<std::uint16_t>(0x100 * (i + 1)),
            static_cast<std::uint16_t>(0x100 * (i + 1) + 9), static_cast<std::int16_t>(i), {} });
    segments.push_back(c_finalSegment);
    Bytes sub = format4(segments);
    // The search header only describes a way to search the segments, so wrong values in it must
    // change neither the result nor the memory read. A selector of 15 stands for 2^15 = 32768
    // segments where there are 6.
    sub[10] = 0;
    sub[11] = 15; // entrySelector far too large
    sub[12] = 0x7F;
    sub[13] = 0xFE; // rangeShift beyond the segments
    auto mapper = mapperOf({ { 3, 1, sub } });
    ASSERT_TRUE(mapper);
    // Probes the inside of each segment, whose delta equals its index: for i = 2 character 0x303
    // gives 0x303 + 2 = 0x305.
    for (std::uint16_t i = 0; i < 5; ++i)
        EXPECT_EQ(mapper->unicodeToGlyph(0x100 * (i + 1) + 3), 0x100u * (i + 1) + 3 + i) << i;
}

class CMAPGroupLookup : public ::testing::TestWithParam<CMAPLookupRow> {
protected:
    static std::unique_ptr<CMAPMapper> mapper()
    {
        // A group is first character, last character and the glyph of the first; the glyph counts
        // up with the character, so 0x5A gives 10 + 25 = 35. The last group lies above 0xFFFF, out
        // of reach of format 4.
        return mapperOf(
            { { 3, 10, format12({ { 0x41, 0x5A, 10 }, { 0x100, 0x17F, 100 }, { 0x1F600, 0x1F64F, 1000 } }) } });
    }
};

TEST_P(CMAPGroupLookup, Maps)
{
    EXPECT_EQ(mapper()->unicodeToGlyph(GetParam().character), GetParam().glyph);
}

INSTANTIATE_TEST_SUITE_P(Characters, CMAPGroupLookup,
    ::testing::Values(CMAPLookupRow { "BelowFirstGroup", 0x40, 0 }, CMAPLookupRow { "FirstGroupStart", 0x41, 10 },
        CMAPLookupRow { "FirstGroupEnd", 0x5A, 35 }, CMAPLookupRow { "Between", 0x5B, 0 },
        CMAPLookupRow { "Middle", 0x101, 101 }, CMAPLookupRow { "Astral", 0x1F601, 1001 },
        CMAPLookupRow { "AboveLast", 0x1F650, 0 }, CMAPLookupRow { "Negative", -5, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CMAPGroupMapper, NoGroupsMapsNothing)
{
    // An empty group list is a valid table: it yields a mapper that answers 0, unlike the damaged
    // tables, which yield null.
    auto mapper = mapperOf({ { 3, 10, format12({}) } });
    ASSERT_TRUE(mapper);
    EXPECT_EQ(mapper->unicodeToGlyph(0), 0u);
    EXPECT_EQ(mapper->unicodeToGlyph(0x41), 0u);
}

TEST(CMAPGroupMapper, GroupStartsWithBitThirtyOneSetAreNoMatch)
{
    // Read as a signed number the second start would be negative and so lie below 0x42, which
    // could then seem to fall into that group.
    auto mapper = mapperOf({ { 3, 10, format12({ { 0x41, 0x41, 3 }, { 0x80000000u, 0xFFFFFFFFu, 5 } }) } });
    ASSERT_TRUE(mapper);
    EXPECT_EQ(mapper->unicodeToGlyph(0x41), 3u);
    EXPECT_EQ(mapper->unicodeToGlyph(0x42), 0u);
}

TEST(CMAPGroupMapper, GlyphOverflowMapsNothing)
{
    auto mapper = mapperOf({ { 3, 10, format12({ { 0x41, 0x50, 0xFFFFFFFEu } }) } });
    ASSERT_TRUE(mapper);
    // 0xFFFFFFFE + 1 is the largest glyph number that still fits; one character further the sum
    // overflows 32 bits and the answer must be 0.
    EXPECT_EQ(mapper->unicodeToGlyph(0x42), 0xFFFFFFFFu);
    EXPECT_EQ(mapper->unicodeToGlyph(0x43), 0u);
}

TEST(CMAPHighBit, HalvingSteps)
{
    // Gives the position of the highest set bit. Zero has none and answers 0 just like 1, so a
    // caller has to tell them apart itself. 4000 lies between 2048 and 4096, hence 11.
    EXPECT_EQ(CMAPMapper::highBit(0), 0);
    EXPECT_EQ(CMAPMapper::highBit(1), 0);
    EXPECT_EQ(CMAPMapper::highBit(2), 1);
    EXPECT_EQ(CMAPMapper::highBit(3), 1);
    EXPECT_EQ(CMAPMapper::highBit(4000), 11);
    EXPECT_EQ(CMAPMapper::highBit(0x80000000u), 31);
    EXPECT_EQ(CMAPMapper::highBit(0xFFFFFFFFu), 31);
}

// Every code point of each installed test font maps as FreeType maps it.
struct CMAPFontRow {
    const char* name;
    const char* path;
};

class CMAPAgainstFreeType : public ::testing::TestWithParam<CMAPFontRow> {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, which is why the face
    // starts as null and is checked there.
    void SetUp() override
    {
        ASSERT_EQ(FT_Init_FreeType(&m_library), 0);
        ASSERT_EQ(FT_New_Face(m_library, GetParam().path, 0, &m_face), 0) << GetParam().path;
        ASSERT_EQ(FT_Select_Charmap(m_face, FT_ENCODING_UNICODE), 0);
    }
    void TearDown() override
    {
        // The face belongs to the library and has to be released before it.
        if (m_face)
            FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    // Characters 0 to last; FreeType answers 0 for an index beyond the font's
    // glyphs, and so does the font. Returns how many map to a glyph.
    int expectSameUpTo(const CMAPMapper& mapper, std::int32_t last) const
    {
        int mapped = 0;
        for (std::int32_t c = 0; c <= last; ++c) {
            std::uint32_t ours = mapper.unicodeToGlyph(c);
            ours = ours < static_cast<std::uint32_t>(m_face->num_glyphs) ? ours : 0;
            std::uint32_t theirs = FT_Get_Char_Index(m_face, static_cast<FT_ULong>(c));
            if (ours != theirs) {
                ADD_FAILURE() << std::hex << "U+" << c << " ours " << ours << " FreeType " << theirs;
                // Stops at the first difference, as a wrong mapper could otherwise report over a
                // million failures for one font.
                return mapped;
            }
            mapped += ours != 0;
        }
        return mapped;
    }

    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

TEST_P(CMAPAgainstFreeType, EveryCodePoint)
{
    auto mapper = CMAPMapper::createUnicodeMapper(sfntTable(GetParam().path, "cmap"));
    ASSERT_TRUE(mapper);
    // The lower limit keeps the test from passing when both sides answer 0 for everything.
    EXPECT_GT(expectSameUpTo(*mapper, 0x10FFFF), 100);
}

// The BMP subtable of a font that also has a full-repertoire one.
TEST_P(CMAPAgainstFreeType, BmpSubtableOverTheBmp)
{
    Bytes table = sfntTable(GetParam().path, "cmap");
    std::size_t records = std::size_t(table[2]) << 8 | table[3];
    std::size_t subtable = 0;
    for (std::size_t i = 0; i < records; ++i) {
        // Records are 8 bytes each after the 4-byte header: platform, encoding and a 32-bit
        // offset, all big-endian.
        const std::uint8_t* r = &table[4 + 8 * i];
        // Compares only the low bytes of the platform and encoding numbers. There is no break, so
        // the last matching record wins, as it does in the mapper's own choice.
        if (r[1] == 3 && r[3] == 1)
            subtable = std::size_t(r[4]) << 24 | std::size_t(r[5]) << 16 | std::size_t(r[6]) << 8 | r[7];
    }
    // Offset 0 would be the table's own header, so it can serve as "not found".
    ASSERT_NE(subtable, 0u);
    // Created directly on the subtable, because createUnicodeMapper would prefer a full-repertoire
    // one where the font has it.
    auto mapper = CMAPFormat4Mapper::create(table, subtable);
    ASSERT_TRUE(mapper);
    EXPECT_GT(expectSameUpTo(*mapper, 0xFFFF), 100);
}

INSTANTIATE_TEST_SUITE_P(Fonts, CMAPAgainstFreeType,
    ::testing::Values(CMAPFontRow { "DejaVuSans", c_latinFont }, CMAPFontRow { "DejaVuSansBold", c_latinBoldFont },
        CMAPFontRow { "DejaVuSansMono", c_monoFont }, CMAPFontRow { "NotoSansArabic", c_arabicFont },
        CMAPFontRow { "NotoSansHebrew", c_hebrewFont }, CMAPFontRow { "NotoSansDevanagari", c_devanagariFont }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
