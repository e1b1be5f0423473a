/*
 * Checks the process-wide collections of icons, keyed by number, and of cursors and sliders, keyed
 * by name. The helpers fill an entry through setAttribute and hand it over as a unique_ptr, and
 * the add call's result tells whether it was kept. The remaining tests look at single entries: how
 * a number is read from text, and which ids an entry stores.
 */
#include "resources/CursorManager.h"
#include "resources/IconList.h"
#include "resources/SliderManager.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<IconEntry> icon(std::uint32_t number, const char* file)
{
    auto entry = std::make_unique<IconEntry>(number);
    entry->setAttribute(IconEntry::c_FileId, file, nullptr);
    return entry;
}

// Entry needs a default constructor and the ids Name and BaseFile, which CursorEntry and
// SliderEntry both have.
template <class Entry> std::unique_ptr<Entry> named(const char* name, const char* base)
{
    auto entry = std::make_unique<Entry>();
    entry->setAttribute(Entry::Name, name, nullptr);
    entry->setAttribute(Entry::BaseFile, base, nullptr);
    return entry;
}

class IconListTest : public ::testing::Test {
protected:
    void TearDown() override { icons->clear(); }
    IconList* icons = IconList::getInstance();
};

TEST_F(IconListTest, FirstFileOfANumberStaysAndZeroIsNeverStored)
{
    // Zero, a repeated number and null are refused. Storing 3 leaves 2 as a gap that finds
    // nothing, and count() gives the 2 stored icons, not the highest number.
    EXPECT_FALSE(icons->addIcon(icon(0, "zero.png")));
    EXPECT_TRUE(icons->addIcon(icon(1, "first.png")));
    EXPECT_FALSE(icons->addIcon(icon(1, "second.png")));
    EXPECT_TRUE(icons->addIcon(icon(3, "three.png")));
    EXPECT_FALSE(icons->addIcon(nullptr));
    ASSERT_NE(icons->getIcon(1), nullptr);
    EXPECT_EQ(icons->getIcon(1)->file, "first.png");
    EXPECT_EQ(icons->getIcon(0), nullptr);
    EXPECT_EQ(icons->getIcon(2), nullptr);
    EXPECT_EQ(icons->count(), 2u);
}

class CursorSliderTest : public ::testing::Test {
protected:
    // Both managers outlive the test; an Arrow left behind would make the next add of that name
    // fail.
    void TearDown() override
    {
        cursors->clear();
        sliders->clear();
    }
    CursorManager* cursors = CursorManager::getInstance();
    SliderManager* sliders = SliderManager::getInstance();
};

TEST_F(CursorSliderTest, FirstEntryOfANameStaysAndNamesCompareExactly)
{
    EXPECT_TRUE(cursors->addCursor(named<CursorEntry>("Arrow", "arrow1")));
    EXPECT_FALSE(cursors->addCursor(named<CursorEntry>("Arrow", "arrow2")));
    EXPECT_FALSE(cursors->addCursor(named<CursorEntry>("", "nameless")));
    EXPECT_FALSE(cursors->addCursor(nullptr));
    ASSERT_NE(cursors->getCursor("Arrow"), nullptr);
    EXPECT_EQ(cursors->getCursor("Arrow")->m_baseFile, "arrow1");
    EXPECT_EQ(cursors->getCursor("arrow"), nullptr);
    EXPECT_EQ(cursors->getCursor(""), nullptr);
    // Cursors and sliders keep their names apart, so the cursor Arrow does not block a slider
    // Arrow.
    EXPECT_TRUE(sliders->addSlider(named<SliderEntry>("Arrow", "s")));
    EXPECT_EQ(sliders->count(), 1u);
}

struct NumberCase {
    const char* name;
    const char* text;
    std::uint32_t value;
};

class SliderNumbersTest : public ::testing::TestWithParam<NumberCase> { };

// Leading blanks are skipped and reading stops at the first character that is no digit: "12px"
// gives 12, while "px" and an empty text give 0.
TEST_P(SliderNumbersTest, MinSizeTakesTheLeadingNumber)
{
    SliderEntry entry;
    entry.setAttribute(SliderEntry::MinSize, GetParam().text, nullptr);
    EXPECT_EQ(entry.m_minSize, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Texts, SliderNumbersTest,
    ::testing::Values(NumberCase { "Plain", "12", 12 }, NumberCase { "LeadingBlanks", "   12", 12 },
        NumberCase { "TrailingUnit", "12px", 12 }, NumberCase { "NoDigits", "px", 0 }, NumberCase { "Empty", "", 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CursorEntryFields, OnlyTheCursorsOwnNumbersAreStored)
{
    CursorEntry cursor;
    cursor.setAttribute(CursorEntry::MultiColor, "1", nullptr);
    // The cursor is sent a slider id after its own; m_multiColor still being 1 shows that the 5
    // did not land there.
    cursor.setAttribute(SliderEntry::IncRepeat, "5", nullptr);
    EXPECT_EQ(cursor.m_multiColor, 1u);
    SliderEntry slider;
    slider.setAttribute(SliderEntry::IncRepeat, "5", nullptr);
    slider.setAttribute(SliderEntry::FixedSize, "9", nullptr);
    EXPECT_EQ(slider.m_incRepeat, 5u);
    EXPECT_EQ(slider.m_fixedSize, 9u);
}

} // namespace
