/*
 * Reads effect records from XML text into the EffectList singleton and checks the decoded fields
 * and pixel maps, then exercises separate EffectList tables by hand. The file-based tests share
 * the singleton, so their fixture clears it before and after each one, and an entry they get back
 * is valid only until that clear. The table tests pin the numbering rules: an empty slot is
 * answered by slot one, and a repeated number replaces the entry. The last test follows a
 * definition out of the list to the glyph effect code.
 */
#include "resources/EffectList.h"

#include "graphics/GfEffectSource.h"

#include "ResourceLogLines.h"
#include "ResourceTestReader.h"

#include <gtest/gtest.h>

using restest::ResourceLogLines;
using restest::ResourceTestReader;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string effectDocument(const std::string& records)
{
    return "<?xml version=\"1.0\"?>\n<root><effectData>" + records + "</effectData></root>\n";
}

// The children come after the name and number and keep the order given, which matters because the
// pixel map depends on the size elements before it.
std::string effect(int number, const std::string& name, const std::string& children)
{
    return "<effect><name>" + name + "</name><number>" + std::to_string(number) + "</number>" + children + "</effect>";
}

class EffectListFile : public ::testing::Test {
protected:
    void SetUp() override { EffectList::getInstance()->clear(); }
    void TearDown() override { EffectList::getInstance()->clear(); }
    // The reader is expected to answer false for every document used here, including those whose
    // map is refused: a bad map costs the record its pixels, not the record itself.
    const EffectEntry* read(const std::string& children, int number = 1)
    {
        ResourceTestReader reader;
        EXPECT_FALSE(reader.read(effectDocument(effect(number, "E", children))));
        return EffectList::getInstance()->getEffect(static_cast<std::uint32_t>(number));
    }
    // A missing entry, a missing map and an empty map all come back as empty bytes, so callers
    // check the entry first.
    static Bytes map(const EffectEntry* entry) { return entry && entry->m_pixelMap ? *entry->m_pixelMap : Bytes(); }
};

struct PixelMapRow {
    const char* name;
    std::string children;
    Bytes bytes;
};

// Found by GoogleTest through the argument's namespace, so a failing row is shown by its name.
void PrintTo(const PixelMapRow& row, std::ostream* out)
{
    *out << row.name;
}

// The fixture already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class EffectListPixelMap : public EffectListFile, public ::testing::WithParamInterface<PixelMapRow> { };

TEST_P(EffectListPixelMap, Decodes)
{
    const EffectEntry* entry = read(GetParam().children);
    ASSERT_TRUE(entry);
    EXPECT_EQ(map(entry), GetParam().bytes);
}

// Two hexadecimal digits make one byte, and the map has width x height bytes that start as zero.
// The size is taken when the pixelMap element is met, so a map placed before its size stays empty.
// Text beyond the map is ignored: for 1x1, "10FF" gives just 16. 100000 x 100000 is 10000000000,
// which would wrap to 1410065408 in 32 bits, so the refusal has to see the full product.
INSTANTIATE_TEST_SUITE_P(Texts, EffectListPixelMap,
    ::testing::Values(
        PixelMapRow { "TwoDigitsAByte", "<width>3</width><height>2</height><pixelMap>00FF0080FF00</pixelMap>",
            { 0, 255, 0, 128, 255, 0 } },
        PixelMapRow {
            "LoneLastDigit", "<width>3</width><height>2</height><pixelMap>00FF0</pixelMap>", { 0, 255, 0, 0, 0, 0 } },
        PixelMapRow { "LowerCase", "<width>2</width><height>1</height><pixelMap>ff7f</pixelMap>", { 255, 127 } },
        PixelMapRow { "BlankStopsDecoding", "<width>3</width><height>2</height><pixelMap>00 FF</pixelMap>",
            { 0, 0, 0, 0, 0, 0 } },
        PixelMapRow { "TextLongerThanTheMap", "<width>1</width><height>1</height><pixelMap>10FF</pixelMap>", { 16 } },
        PixelMapRow { "MapBeforeItsSize", "<pixelMap>FFFF</pixelMap><width>2</width><height>1</height>", {} },
        PixelMapRow { "EmptyText", "<width>2</width><height>1</height><pixelMap></pixelMap>", { 0, 0 } },
        PixelMapRow { "NegativeSize", "<width>-3</width><height>2</height><pixelMap>FFFF</pixelMap>", {} },
        PixelMapRow { "HugeSizeRefused", "<width>100000</width><height>100000</height><pixelMap>FF</pixelMap>", {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectListFile, FieldsOfTheRecord)
{
    const EffectEntry* entry
        = read("<startX>2</startX><startY>3</startY><width>3</width><height>4</height><cutout>1</cutout>", 7);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->m_number, 7u);
    EXPECT_EQ(entry->m_name, GfString("E"));
    EXPECT_EQ(entry->m_startX, 2);
    EXPECT_EQ(entry->m_startY, 3);
    EXPECT_EQ(entry->m_width, 3);
    // No element sets the pitch; it follows the width.
    EXPECT_EQ(entry->m_pitch, 3);
    EXPECT_EQ(entry->m_height, 4);
    EXPECT_EQ(entry->m_cutout, 1);
}

TEST_F(EffectListFile, ABadDigitIsLoggedAndTheBytesFromItStayZero)
{
    ResourceLogLines log;
    // "10" gives 16, then the slash at offset 3 spoils the second byte, F included. The "3030"
    // behind it is valid but is not decoded, or the last two bytes would be 48. The slash is the
    // character just before 0 in ASCII, so it also tests the lower edge of the digit check.
    const EffectEntry* entry = read("<width>4</width><height>1</height><pixelMap>10F/3030</pixelMap>");
    ASSERT_TRUE(entry);
    EXPECT_EQ(map(entry), (Bytes { 16, 0, 0, 0 }));
    EXPECT_TRUE(log.contains("EffectEntry::setAttribute pixelMap of effect [E] has no hexadecimal digit at offset 3"))
        << log.text();
}

TEST_F(EffectListFile, HugeMapIsLoggedAndLeftEmpty)
{
    ResourceLogLines log;
    read("<width>100000</width><height>100000</height><pixelMap>FF</pixelMap>");
    EXPECT_TRUE(log.contains("EffectEntry::setAttribute pixelMap 100000x100000"));
}

// Made with new and never deleted here: addEffect takes the pointer over, also when it refuses or
// replaces an entry.
EffectEntry* entry(std::uint32_t number, const char* name)
{
    auto* e = new EffectEntry;
    e->m_number = number;
    e->m_name = name;
    return e;
}

TEST(EffectListTable, LookupFallsBackToSlotOne)
{
    EffectList list;
    EffectEntry* one = entry(1, "Glow");
    EffectEntry* two = entry(2, "Shadow");
    list.addEffect(one);
    list.addEffect(two);
    list.addEffect(nullptr);
    EXPECT_EQ(list.getEffect(2), two);
    EXPECT_EQ(list.getEffect(99), one);
    // Slot 0 exists but is empty, and is answered by slot one just as a number past the end is.
    EXPECT_EQ(list.getEffect(0), one);
    EXPECT_EQ(list.getEffectName(99), GfString("Glow"));
    EXPECT_EQ(list.findByName(GfString("Glow")), 1);
    // 0 means not found; the comparison is case-sensitive.
    EXPECT_EQ(list.findByName(GfString("glow")), 0);
    EXPECT_EQ(list.findByName(GfString("Shadow")), 2);
}

TEST(EffectListTable, OnlySlotZeroAnswersNothingElse)
{
    EffectList list;
    EffectEntry* zero = entry(0, "Zero");
    list.addEffect(zero);
    EXPECT_EQ(list.getEffect(0), zero);
    // The fallback is slot one, not whichever slot happens to be filled, so a table with just
    // entry 0 answers null.
    EXPECT_EQ(list.getEffect(5), nullptr);
    EXPECT_EQ(list.getEffectName(5), GfString());
}

TEST(EffectListTable, NumberFarBeyondAnyProjectIsRefused)
{
    ResourceLogLines log;
    EffectList list;
    // The number is the index into the table, so accepting it would ask for about four billion
    // slots. It is also above the signed 32-bit maximum, and the log line must still show it as
    // 4000000000.
    list.addEffect(entry(4000000000u, "Huge"));
    EXPECT_TRUE(log.contains("EffectList::addEffect Refused index=4000000000"));
    EXPECT_EQ(list.findByName(GfString("Huge")), 0);
    EXPECT_EQ(list.getEffect(1), nullptr);
}

TEST(EffectListTable, DuplicateNumberReplacesAndKeepsBothNames)
{
    ResourceLogLines log;
    EffectList list;
    EffectEntry* first = entry(4, "First");
    EffectEntry* second = entry(4, "Second");
    list.addEffect(first);
    list.addEffect(second);
    EXPECT_TRUE(log.contains("EffectList::addEffect Duplicate index=4 First"));
    EXPECT_EQ(list.getEffect(4), second);
    // The old name stays bound to the number, so looking up First by name leads to the entry
    // called Second.
    EXPECT_EQ(list.findByName(GfString("First")), 4);
    EXPECT_EQ(list.findByName(GfString("Second")), 4);
}

TEST_F(EffectListFile, DefinitionsReachTheGlyphEffectCode)
{
    read(
        "<startX>2</startX><startY>2</startY><width>3</width><height>3</height><pixelMap>010203040506070809</pixelMap>",
        1);
    const GfEffectSource* source = GfEffectSource::installed();
    ASSERT_TRUE(source);
    GfEffectDef def;
    ASSERT_TRUE(source->getEffectDef(1, def));
    EXPECT_EQ(def.width, 3);
    EXPECT_EQ(def.startX, 2);
    ASSERT_TRUE(def.pixelMap);
    // Index 8 is the last byte of the 3x3 map, so the whole map has arrived.
    EXPECT_EQ((*def.pixelMap)[8], 9);
    // The definition keeps its map when the entry goes.
    EffectList::getInstance()->clear();
    EXPECT_EQ((*def.pixelMap)[8], 9);
    // Asked last, after the held map was read: the source answers from the live list, which is now
    // empty.
    EXPECT_FALSE(source->getEffectDef(1, def));
}

} // namespace
