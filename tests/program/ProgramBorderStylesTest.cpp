// The border registry as the views see it: a state that names a style draws
// the style's off or on border with the off border's insets; one that names a
// border (after a border command) draws that border.
#include "program/ProgramBorderStyles.h"
#include "graphics/BorderData.h"
#include "graphics/GfImageCacheManager.h"
#include "resources/BorderEntry.h"
#include "resources/BorderManager.h"
#include "resources/BorderStyle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Fills a BorderManager with three borders and three styles, then asks a ProgramBorderStyles built
// on it which border a state draws, which insets a name has and which borders go into the
// pre-cache queue. The helpers below build the entries, and their ownership moves into the
// manager. The source and the test share that one manager: the tests change or drain it directly
// and expect the source's next answer to follow.
std::unique_ptr<BorderEntry> border(const char* name, uint32_t fill, uint32_t text)
{
    auto entry = std::make_unique<BorderEntry>();
    entry->m_name = name;
    entry->m_baseFile = name;
    entry->m_fillLeft = entry->m_fillTop = entry->m_fillRight = entry->m_fillBottom = fill;
    entry->m_textLeft = entry->m_textRight = text;
    // Half the side inset, in whole numbers, so that swapped axes would show: a text of 6 gives 6
    // left and right but 3 top and bottom.
    entry->m_textTop = entry->m_textBottom = text / 2;
    return entry;
}

// The off and on borders are given by name only, so a style can be built and added before its
// borders exist, or without them. The last number is the one getP6Equiv looks the style up by.
std::unique_ptr<BorderStyle> style(const char* name, const char* off, const char* on, uint32_t p6)
{
    auto entry = std::make_unique<BorderStyle>();
    entry->m_name = name;
    entry->m_off = off;
    entry->m_on = on;
    entry->addP6Equiv(p6);
    return entry;
}

class BorderStyles : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.addBorder(border("Bevel Raised", 0, 6));
        manager.addBorder(border("Bevel Inset", 1, 8));
        manager.addBorder(border("Round 8", 2, 10));
        manager.addBorderStyle(style("Bevel", "Bevel Raised", "Bevel Inset", 4));
        manager.addBorderStyle(style("Rounded", "Round 8", "Round 8", 5));
        // Neither border is ever added, which leaves a style that is known but has nothing to take
        // insets from.
        manager.addBorderStyle(style("Broken", "No Such Border", "No Such Border", 9));
    }

    // Must stay above source: members are built in the order declared, and source is built on the
    // manager.
    BorderManager manager;
    ProgramBorderStyles source { manager };
};

// One question and its answer: name may be a style, a border or neither, and drawn is the border
// name expected back. The label becomes part of the test's name, so it must be unique and hold
// only letters, digits or underscores.
struct DrawnRow {
    const char* label;
    const char* name;
    bool on;
    const char* drawn;
};

// Adds the parameter to the shared fixture, so the plain tests and the table run against the same
// borders and styles.
class DrawnBorder : public BorderStyles, public ::testing::WithParamInterface<DrawnRow> { };

TEST_P(DrawnBorder, IsTheOneTheStateNames)
{
    EXPECT_EQ(std::string(source.getStateBorder(GfString(GetParam().name), GetParam().on).c_str()), GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(, DrawnBorder,
    ::testing::Values(DrawnRow { "StyleOff", "Bevel", false, "Bevel Raised" },
        DrawnRow { "StyleOn", "Bevel", true, "Bevel Inset" },
        DrawnRow { "SameBorderBothWays", "Rounded", true, "Round 8" },
        DrawnRow { "BorderNameStandsForItself", "Bevel Inset", false, "Bevel Inset" },
        DrawnRow { "UnknownNameUnchanged", "Nothing", true, "Nothing" }, DrawnRow { "EmptyStaysEmpty", "", false, "" }),
    [](const ::testing::TestParamInfo<DrawnRow>& row) { return std::string(row.param.label); });

// Insets read left, top, right, bottom. Bevel takes them from Bevel Raised (fill 0, text 6), hence
// 6, 3, 6, 3; the on border would have given 8, 4, 8, 4.
TEST_F(BorderStyles, AStyleGivesItsOffBordersInsets)
{
    BorderStyleSource::Style out;
    ASSERT_TRUE(source.getBorderStyle(GfString("Bevel"), out));
    EXPECT_EQ(std::string(out.offName.c_str()), "Bevel Raised");
    EXPECT_EQ(std::string(out.onName.c_str()), "Bevel Inset");
    EXPECT_EQ(out.frame, (BorderStyleSource::Insets { 0, 0, 0, 0 }));
    EXPECT_EQ(out.text, (BorderStyleSource::Insets { 6, 3, 6, 3 }));

    // The same out is used again, so values left over from Bevel would show here.
    ASSERT_TRUE(source.getBorderStyle(GfString("Rounded"), out));
    EXPECT_EQ(out.frame, (BorderStyleSource::Insets { 2, 2, 2, 2 }));
    EXPECT_EQ(out.text, (BorderStyleSource::Insets { 10, 5, 10, 5 }));
}

// A border name stands for both states, so off and on come back equal and the insets are that
// border's own.
TEST_F(BorderStyles, ABorderNameGivesItsOwnInsets)
{
    BorderStyleSource::Style out;
    ASSERT_TRUE(source.getBorderStyle(GfString("Bevel Inset"), out));
    EXPECT_EQ(std::string(out.onName.c_str()), "Bevel Inset");
    EXPECT_EQ(std::string(out.offName.c_str()), "Bevel Inset");
    EXPECT_EQ(out.frame, (BorderStyleSource::Insets { 1, 1, 1, 1 }));
}

TEST_F(BorderStyles, UnknownNamesAndBrokenStyles)
{
    BorderStyleSource::Style out;
    EXPECT_FALSE(source.getBorderStyle(GfString("Nothing"), out));
    EXPECT_FALSE(source.getBorderStyle(GfString(), out));
    // A style whose borders are missing still exists, without insets.
    ASSERT_TRUE(source.getBorderStyle(GfString("Broken"), out));
    EXPECT_EQ(out.frame, BorderStyleSource::Insets {});
}

// A name is looked up once while nothing changes; what the manager is told
// afterwards, and what another manager holds, still decides every answer.
TEST_F(BorderStyles, AnswersFollowTheManagersChanges)
{
    BorderStyleSource::Style out;
    // The second pass repeats the questions with nothing changed in between, so an answer kept
    // from the first pass must equal a fresh one.
    for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(source.getBorderStyle(GfString("Bevel"), out));
        EXPECT_EQ(std::string(source.getStateBorder(GfString("Bevel"), true).c_str()), "Bevel Inset");
    }
    // This manager is empty. A lookup remembered by name alone, without regard to its manager,
    // would wrongly find Bevel here.
    BorderManager other;
    ProgramBorderStyles otherSource { other };
    EXPECT_FALSE(otherSource.getBorderStyle(GfString("Bevel"), out));
    EXPECT_EQ(std::string(otherSource.getStateBorder(GfString("Bevel"), true).c_str()), "Bevel");

    // Only the styles go. Bevel is then neither a style nor a border, so it comes back unchanged
    // and puts nothing in the queue.
    manager.clearBorderStyles();
    EXPECT_FALSE(source.getBorderStyle(GfString("Bevel"), out));
    EXPECT_EQ(std::string(source.getStateBorder(GfString("Bevel"), true).c_str()), "Bevel");
    source.addPreCache(GfString("Bevel"));
    EXPECT_FALSE(manager.popPreCache());

    // The name that was a style now belongs to a border, and the earlier failed lookup must not
    // hide it.
    manager.addBorder(border("Bevel", 3, 4));
    ASSERT_TRUE(source.getBorderStyle(GfString("Bevel"), out));
    EXPECT_EQ(std::string(out.onName.c_str()), "Bevel");
    EXPECT_EQ(out.frame, (BorderStyleSource::Insets { 3, 3, 3, 3 }));

    // A style whose off border comes later gets its insets then.
    manager.addBorderStyle(style("Late", "Late Off", "Late Off", 12));
    ASSERT_TRUE(source.getBorderStyle(GfString("Late"), out));
    EXPECT_EQ(out.text, BorderStyleSource::Insets {});
    manager.addBorder(border("Late Off", 5, 2));
    ASSERT_TRUE(source.getBorderStyle(GfString("Late"), out));
    EXPECT_EQ(out.text, (BorderStyleSource::Insets { 2, 1, 2, 1 }));
}

// SetUp gave 5 to Rounded and 77 to no style.
TEST_F(BorderStyles, LegacyNumbersFindTheirStyle)
{
    BorderStyleSource::Style out;
    ASSERT_TRUE(source.getP6Equiv(5, out));
    EXPECT_EQ(std::string(out.name.c_str()), "Rounded");
    EXPECT_FALSE(source.getP6Equiv(77, out));
}

// Bevel queues its off border, then its on border. Rounded uses one border for both states and
// queues it once. Bevel Inset is queued a second time because names already waiting are not
// filtered out, and the unknown name adds nothing.
TEST_F(BorderStyles, PreCacheQueuesTheBordersAStyleDraws)
{
    source.addPreCache(GfString("Bevel"));
    source.addPreCache(GfString("Rounded"));
    source.addPreCache(GfString("Bevel Inset"));
    source.addPreCache(GfString("Nothing"));
    std::vector<std::string> queued;
    while (auto name = manager.popPreCache())
        queued.emplace_back(name->c_str());
    EXPECT_EQ(queued, (std::vector<std::string> { "Bevel Raised", "Bevel Inset", "Round 8", "Bevel Inset" }));
}

TEST_F(BorderStyles, PreCacheLeavesOutABorderTheCacheHolds)
{
    // A name no other test caches: the cache lives as long as the program.
    manager.addBorder(border("Cached Frame", 0, 4));
    manager.addBorderStyle(style("Half Cached", "Cached Frame", "Bevel Inset", 11));
    ASSERT_TRUE(GfImageCacheManager::getInstance()->insertBorderData(GfString("Cached Frame"), new BorderData));
    // The style's off border is in the cache, so only Bevel Inset is queued; asking for Cached
    // Frame by its own name then adds nothing.
    source.addPreCache(GfString("Half Cached"));
    source.addPreCache(GfString("Cached Frame"));
    std::vector<std::string> queued;
    while (auto name = manager.popPreCache())
        queued.emplace_back(name->c_str());
    EXPECT_EQ(queued, (std::vector<std::string> { "Bevel Inset" }));
}

} // namespace
