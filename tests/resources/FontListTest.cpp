/*
 * Checks the numbered font table: how entries are stored and found, how their files are opened,
 * and how scaled copies are made and reused. An entry is added first and opened by realize, after
 * which getFont hands out a shared pointer that outlives the entry. Entries marked as system or
 * project fonts are looked up in different directories, which the fixture builds in a temporary
 * tree from installed fonts. Most tests use a list of their own, while the one that reads XML goes
 * through the FontList singleton. The last one changes the table while a second thread draws from
 * it.
 */
#include "resources/FontList.h"

#include "graphics/GfFontEngine.h"
#include "xml/XmlDataPaths.h"

#include "ResourceLogLines.h"
#include "ResourceTestReader.h"
#include "support/Eventually.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using restest::ResourceLogLines;
using restest::ResourceTestReader;

namespace {

// Both files must be installed at these paths; copy_file throws when one is missing, and the tests
// of the fixture then fail in SetUp.
const char* const c_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const c_mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The last argument is the system flag and the one before it the face index. The list takes over
// the pointer when the entry is added.
FontEntry* systemFont(std::uint32_t number, const char* file, std::int32_t size)
{
    return new FontEntry(number, GfString(file), GfString("Font"), size, 0, 1);
}

FontEntry* projectFont(std::uint32_t number, const char* file, std::int32_t size)
{
    return new FontEntry(number, GfString(file), GfString("Font"), size, 0, 0);
}

// A data directory with "sans.ttf" and "mono.ttf" among the system fonts
// and "project.ttf" among the project's.
class FontListFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        std::string data = root.root() + "/user/";
        fs::create_directories(data + "__system/graphics/fonts");
        fs::create_directories(data + "QELPanel/fonts");
        fs::copy_file(c_sans, data + "__system/graphics/fonts/sans.ttf");
        fs::copy_file(c_mono, data + "__system/graphics/fonts/mono.ttf");
        fs::copy_file(c_mono, data + "QELPanel/fonts/project.ttf");
        // XmlDataPaths is shared by the process, so each test points it at its own directory
        // before any font is opened. Both parts end in a slash.
        XmlDataPaths::getInstance()->setDataDirectory(GfString(data.c_str()));
        XmlDataPaths::getInstance()->setProjectDirectoryName(GfString("QELPanel/"));
    }

    TempSysRoot root;
    // Declared after root, so it is destroyed first, while the directory object still exists.
    FontList list;
};

TEST(FontListTable, SlotsGrowToTheHighestNumber)
{
    FontList list;
    list.addFont(systemFont(1, "a.ttf", 10));
    list.addFont(systemFont(5, "b.ttf", 10));
    // Goes into a gap below the highest number, so the table must not shrink or move entry 5. Six
    // slots are 0 to 5.
    list.addFont(systemFont(3, "c.ttf", 10));
    list.addFont(nullptr);
    EXPECT_EQ(list.slotCount(), 6u);
    EXPECT_EQ(list.highestNumber(), 5u);
    EXPECT_EQ(list.getFontEntry(5)->m_file, GfString("b.ttf"));
    EXPECT_EQ(list.getFontEntry(3)->m_file, GfString("c.ttf"));
    for (std::uint32_t empty : { 0u, 2u, 4u, 99u })
        EXPECT_EQ(list.getFontEntry(empty)->m_file, GfString("a.ttf")) << empty; // slot 1 answers
}

TEST(FontListTable, OnlySlotZeroAnswersNothingElse)
{
    FontList list;
    list.addFont(systemFont(0, "zero.ttf", 10));
    EXPECT_EQ(list.slotCount(), 1u);
    EXPECT_EQ(list.getFontEntry(0)->m_file, GfString("zero.ttf"));
    // Slot one is the sole fallback and does not exist here, so 7 has no answer although slot 0 is
    // filled.
    EXPECT_EQ(list.getFontEntry(7), nullptr);
    EXPECT_EQ(list.getFont(7), nullptr);
}

TEST(FontListTable, EmptyTableAnswersNull)
{
    FontList list;
    EXPECT_EQ(list.getFontEntry(1), nullptr);
    EXPECT_EQ(list.getFont(1), nullptr);
}

TEST_F(FontListFiles, DuplicateNumberLogsTheFirstAndTheSecondWins)
{
    ResourceLogLines log;
    list.addFont(systemFont(5, "sans.ttf", 12));
    list.addFont(systemFont(5, "mono.ttf", 14));
    EXPECT_TRUE(log.contains("FontList::addFont Duplicate index=5 sans.ttf"));
    // Opening happens after both adds, so the font in slot 5 is made from the entry that won.
    list.realize();
    ASSERT_TRUE(list.getFont(5));
    EXPECT_EQ(list.getFontEntry(5)->m_size, 14);
    EXPECT_TRUE(list.getFont(5)->isValid());
}

TEST_F(FontListFiles, RealizeOpensFromTheSystemOrProjectDirectory)
{
    list.addFont(systemFont(1, "sans.ttf", 16));
    list.addFont(projectFont(2, "project.ttf", 18));
    // sans.ttf does exist among the system fonts, so an invalid font here shows that the project
    // flag alone picks the directory and that no other one is tried.
    list.addFont(projectFont(3, "sans.ttf", 18)); // not among the project's fonts
    list.realize();
    ASSERT_TRUE(list.getFont(1));
    EXPECT_TRUE(list.getFont(1)->isValid());
    EXPECT_GT(list.getFont(1)->getLineHeight(), 0);
    EXPECT_TRUE(list.getFont(2)->isValid());
    EXPECT_EQ(list.getFont(2)->getSize(), 18);
    // A file that cannot be opened still gives a font object, with its number but not valid, so
    // code using a font must ask isValid and not just test for null.
    ASSERT_TRUE(list.getFont(3));
    EXPECT_FALSE(list.getFont(3)->isValid());
    EXPECT_EQ(list.getFont(3)->getFontNumber(), 3);
}

TEST_F(FontListFiles, SecondRealizeMakesNewFontsAndTheOldStayUsable)
{
    list.addFont(systemFont(1, "sans.ttf", 16));
    list.realize();
    // Holding the first font keeps its address taken, so the comparison below cannot succeed or
    // fail through memory being reused.
    std::shared_ptr<GfFont> before = list.getFont(1);
    list.realize();
    std::shared_ptr<GfFont> after = list.getFont(1);
    EXPECT_NE(before, after);
    GfGlyphRef glyph = before->getGlyph(before->mapCharToGlyph('A'), 0);
    EXPECT_NE(glyph->coverage(), nullptr);
}

struct ScaleRow {
    const char* name;
    GfFixed scale;
    bool linear;
    std::int32_t size;
};

// Lets GoogleTest show a failing row by its name.
void PrintTo(const ScaleRow& row, std::ostream* out)
{
    *out << row.name;
}

class FontListScaledSize : public FontListFiles, public ::testing::WithParamInterface<ScaleRow> { };

TEST_P(FontListScaledSize, OfASizeTwentyFont)
{
    list.addFont(systemFont(1, "sans.ttf", 20));
    std::uint32_t scaled = list.getScaledFont(GetParam().scale, 1, GetParam().linear);
    // Slots 0 and 1 exist, so the copy gets the next number, 2. The source entry stays as it is.
    ASSERT_EQ(scaled, 2u);
    const FontEntry* entry = list.getFontEntry(scaled);
    EXPECT_EQ(entry->m_size, GetParam().size);
    EXPECT_EQ(entry->m_system, 1u);
    EXPECT_EQ(entry->m_faceIndex, 0);
    EXPECT_EQ(entry->m_file, GfString("sans.ttf"));
    // realize was never called on the list: getScaledFont opens the copy itself.
    ASSERT_TRUE(list.getFont(scaled));
    EXPECT_TRUE(list.getFont(scaled)->isValid());
}

// Linear scaling multiplies the size by scale / 256: 20 x 384 / 256 is 30 and 20 x 128 / 256 is
// 10. The other mode follows its own curve, where 1.5 gives 23 and 2.0 gives 30.
INSTANTIATE_TEST_SUITE_P(Scales, FontListScaledSize,
    ::testing::Values(ScaleRow { "OneAndAHalf", 384, false, 23 }, ScaleRow { "OneAndAHalfLinear", 384, true, 30 },
        ScaleRow { "Double", 512, false, 30 }, ScaleRow { "DoubleLinear", 512, true, 40 },
        ScaleRow { "Half", 128, false, 30 }, ScaleRow { "HalfLinear", 128, true, 10 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FontListFiles, ScaledFontComesFromTheCacheTheSecondTime)
{
    list.addFont(systemFont(1, "sans.ttf", 20));
    std::uint32_t scaled = list.getScaledFont(384, 1, false);
    EXPECT_EQ(list.getScaledFont(384, 1, false), scaled);
    EXPECT_EQ(list.getScaledFont(385, 1, false), scaled); // within 1/256 of the scale
    // Slots 0, 1 and the single copy: the two repeated requests added nothing.
    EXPECT_EQ(list.slotCount(), 3u);
    EXPECT_NE(list.getScaledFont(400, 1, false), scaled);
}

TEST_F(FontListFiles, ExistingFontOfTheTargetSizeIsReused)
{
    list.addFont(systemFont(1, "sans.ttf", 20));
    // 23 is the non-linear target for size 20 at 1.5, so this entry already is the wanted font.
    // Number 6 has the same size but another file and must not be chosen, and no slot is added.
    list.addFont(systemFont(4, "sans.ttf", 23));
    list.addFont(systemFont(6, "mono.ttf", 23)); // another file
    EXPECT_EQ(list.getScaledFont(384, 1, false), 4u);
    EXPECT_EQ(list.slotCount(), 7u);
}

TEST_F(FontListFiles, SmallestSizeAtOrAboveTheTargetWins)
{
    list.addFont(systemFont(1, "sans.ttf", 20));
    list.addFont(systemFont(2, "sans.ttf", 40));
    list.addFont(systemFont(3, "sans.ttf", 30));
    list.addFont(systemFont(4, "sans.ttf", 30));
    // Linear 1.5: target 30, slot 3 before slot 4.
    EXPECT_EQ(list.getScaledFont(384, 1, true), 3u);
    // Target 25: the best is 30, which is too far, so a copy is made.
    EXPECT_EQ(list.getScaledFont(320, 1, true), 5u);
    // 20 x 320 / 256 is 25; the copy has the exact target size, not that of a neighbour.
    EXPECT_EQ(list.getFontEntry(5)->m_size, 25);
}

TEST_F(FontListFiles, NumberWithoutEntryScalesFontOne)
{
    list.addFont(systemFont(1, "sans.ttf", 20));
    list.addFont(systemFont(2, "mono.ttf", 12));
    // 9 has no entry, so font 1 is the source: 20 x 2 is 40. Entry 2 with its other file and size
    // shows that the fallback is not the nearest number.
    std::uint32_t scaled = list.getScaledFont(512, 9, true);
    EXPECT_EQ(list.getFontEntry(scaled)->m_size, 40);
    EXPECT_EQ(list.getFontEntry(scaled)->m_file, GfString("sans.ttf"));
    // Repeating the request with the unfilled number must find the same copy and not add one on
    // each call.
    EXPECT_EQ(list.getScaledFont(512, 9, true), scaled);
}

TEST_F(FontListFiles, NothingToScaleAnswersTheNumber)
{
    ResourceLogLines log;
    // An empty table has not even font 1 to fall back on, so the number comes back unchanged and
    // the miss is logged.
    EXPECT_EQ(list.getScaledFont(384, 3, false), 3u);
    EXPECT_TRUE(log.contains("FontList::getScaledFont Cannot find font index [3]"));
    list.addFont(systemFont(1, "sans.ttf", 20));
    list.addFont(systemFont(2, "sans.ttf", 0)); // a font without a size
    for (GfFixed scale : { 0, -256 })
        EXPECT_EQ(list.getScaledFont(scale, 1, false), 1u) << scale;
    EXPECT_EQ(list.getScaledFont(384, 2, false), 2u);
    EXPECT_EQ(list.getScaledFont(1, 1, true), 1u); // 20 x 1/256 rounds to 0
    // None of the refused scalings left a copy behind: slots 0 to 2 remain.
    EXPECT_EQ(list.slotCount(), 3u);
}

TEST_F(FontListFiles, RemoveProjectFontsKeepsSystemFontsAndCopies)
{
    list.addFont(systemFont(1, "sans.ttf", 20));
    list.addFont(projectFont(2, "project.ttf", 20));
    list.addFont(projectFont(4, "project.ttf", 24));
    list.realize();
    // The highest number is 4, so the copy becomes 5. It takes the system flag of font 1 and so
    // survives the removal.
    std::uint32_t copy = list.getScaledFont(384, 1, false);
    std::shared_ptr<GfFont> drawing = list.getFont(2);
    list.removeProjectFonts();
    // Removal empties slots 2 and 4 but does not close the gaps, because numbers already handed
    // out, such as that of the copy, must stay valid.
    EXPECT_EQ(list.slotCount(), 6u);
    EXPECT_EQ(list.getFontEntry(2)->m_number, 1u); // falls back to font 1
    EXPECT_EQ(list.getFontEntry(4)->m_number, 1u);
    EXPECT_EQ(list.getFontEntry(copy)->m_number, copy);
    EXPECT_EQ(list.getScaledFont(384, 1, false), copy);
    // A font the drawing thread held on to still draws.
    GfGlyphRef glyph = drawing->getGlyph(drawing->mapCharToGlyph('g'), 0);
    EXPECT_NE(glyph->coverage(), nullptr);
}

TEST_F(FontListFiles, RecordsFromTheFontFile)
{
    // The reader fills the singleton and not the fixture's list, so it is cleared here and again
    // at the end to keep entries from reaching other tests.
    FontList::getInstance()->clear();
    ResourceTestReader reader;
    // Marks the records as system fonts; without it sans.ttf would be sought among the project's
    // fonts, where it does not exist.
    reader.m_systemFlag = 1;
    EXPECT_FALSE(reader.read("<?xml version=\"1.0\"?>\n<root><fontList>"
                             "<font number=\"2\"><file>sans.ttf</file><name>Sans &amp; Co</name><size>14</size>"
                             "<faceIndex>0</faceIndex></font>"
                             "<font><file>mono.ttf</file><size>12</size></font>"
                             "</fontList></root>\n"));
    FontList* fonts = FontList::getInstance();
    EXPECT_EQ(fonts->slotCount(), 3u);
    EXPECT_EQ(fonts->getFontEntry(2)->m_name, GfString("Sans & Co"));
    EXPECT_EQ(fonts->getFontEntry(2)->m_size, 14);
    EXPECT_EQ(fonts->getFontEntry(0)->m_file, GfString("mono.ttf")); // no number attribute: 0
    fonts->realize();
    EXPECT_TRUE(fonts->getFont(2)->isValid());
    fonts->clear();
}

// The loading thread removes and adds project fonts while another thread
// draws with whatever font it finds: no font goes while it is in use.
TEST_F(FontListFiles, ProjectFontsChangeWhileAnotherThreadDraws)
{
    list.addFont(systemFont(1, "sans.ttf", 14));
    list.addFont(projectFont(2, "project.ttf", 16));
    list.realize();
    std::atomic<bool> stop { false };
    std::atomic<int> drawn { 0 };
    std::thread drawing([&] {
        while (!stop.load()) {
            // The shared pointer is held for the whole pass, so removing the entry meanwhile
            // cannot free the font under the loop. A null answer is possible during a change and
            // is simply retried.
            std::shared_ptr<GfFont> font = list.getFont(2);
            if (!font)
                continue;
            for (char c = 'a'; c <= 'z'; ++c) {
                GfGlyphRef glyph = font->getGlyph(font->mapCharToGlyph(static_cast<std::uint32_t>(c)), 0);
                unsigned sum = 0;
                for (std::int32_t i = 0; i < glyph->m_rows * glyph->m_pitch; ++i)
                    sum += glyph->coverage()[i];
                // Counts only glyphs with some coverage, so blank bitmaps do not pass as drawn
                // letters. One full pass over a to z adds 26.
                drawn.fetch_add(sum > 0);
            }
        }
    });
    for (int round = 0; round < 20; ++round) {
        list.removeProjectFonts();
        // Sizes run from 16 to 20 in turn, so each round puts in a font that differs from the one
        // before.
        auto* entry = projectFont(2, "project.ttf", 16 + round % 5);
        // Opened before it is added, so the drawing thread does not find an entry whose font is
        // still missing.
        entry->realize();
        list.addFont(entry);
    }
    // Let the drawing thread finish at least one pass over the last font.
    eventually([&] { return drawn.load() >= 26; });
    stop = true;
    // A std::thread destroyed while joinable ends the process, so nothing between its start and
    // this line may leave the test early. The count is checked after the join for the same reason.
    drawing.join();
    EXPECT_GE(drawn.load(), 26);
}

} // namespace
