/*
 * Checks how popup effects are found by name and by number. Adding an effect files its name in
 * lower case as a key; the first %FT in it is replaced by "from", "to" or nothing, each spaced and
 * joined, which makes six keys for one number. findByName ignores case but otherwise needs an
 * exact key, and gives 0 when there is none. The file test fills the process-wide list through
 * ResourceTestReader, while the others build lists of their own.
 */
#include "resources/PopEffList.h"

#include "ResourceLogLines.h"
#include "ResourceTestReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using restest::ResourceLogLines;
using restest::ResourceTestReader;

namespace {

PopEffEntry* popup(std::uint32_t number, const char* name)
{
    auto* entry = new PopEffEntry;
    entry->m_number = number;
    entry->m_name = name;
    return entry;
}

struct FindRow {
    const char* name;
    const char* query;
    std::int32_t number;
};

void PrintTo(const FindRow& row, std::ostream* out)
{
    *out << row.name;
}

class PopEffListFind : public ::testing::TestWithParam<FindRow> {
protected:
    // Effect 3 has blanks around its escape and effect 5 has none, yet both get spaced and joined
    // keys: "slide to right" and "slideright" each give 5.
    PopEffListFind()
    {
        list.addEffect(popup(3, "Slide %FT Left"));
        list.addEffect(popup(5, "Slide%FTRight"));
        list.addEffect(popup(6, "Fade"));
    }
    PopEffList list;
};

TEST_P(PopEffListFind, Number)
{
    EXPECT_EQ(list.findByName(GfString(GetParam().query)), GetParam().number);
}

// Blanks count as they stand, so two of them miss the key with one, and the unexpanded "%ft" is no
// key.
INSTANTIATE_TEST_SUITE_P(Queries, PopEffListFind,
    ::testing::Values(FindRow { "FromUpperCase", "SLIDE FROM LEFT", 3 }, FindRow { "To", "slide to left", 3 },
        FindRow { "Blank", "Slide Left", 3 }, FindRow { "Nothing", "slideleft", 3 },
        FindRow { "ToJoined", "SlideToLeft", 3 }, FindRow { "FromJoined", "slidefromleft", 3 },
        FindRow { "TwoBlanks", "slide  left", 0 }, FindRow { "EscapeItself", "slide %ft left", 0 },
        FindRow { "EscapeWithoutBlanks", "slide to right", 5 }, FindRow { "RightJoined", "slideright", 5 },
        FindRow { "Plain", "FADE", 6 }, FindRow { "Absent", "Dissolve", 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PopEffListKeys, FirstEffectKeepsAKey)
{
    PopEffList list;
    // Both names fold to "fade" and the first number keeps the key; effect 2 can still be reached
    // by its number.
    list.addEffect(popup(1, "Fade"));
    list.addEffect(popup(2, "fade"));
    EXPECT_EQ(list.findByName(GfString("Fade")), 1);
    EXPECT_EQ(list.getEffect(2)->m_name, GfString("fade"));
}

TEST(PopEffListKeys, DuplicateNumberKeepsBothEntriesKeys)
{
    ResourceLogLines log;
    PopEffList list;
    list.addEffect(popup(4, "Spin"));
    // The later entry takes over slot 4, but the earlier key stays, so "spin" now leads to the
    // effect named Zoom. The log line names the entry that was there before.
    list.addEffect(popup(4, "Zoom"));
    EXPECT_TRUE(log.contains("PopEffList::addEffect Duplicate index=4 Spin"));
    EXPECT_EQ(list.findByName(GfString("spin")), 4);
    EXPECT_EQ(list.findByName(GfString("zoom")), 4);
    EXPECT_EQ(list.getEffect(4)->m_name, GfString("Zoom"));
}

TEST(PopEffListKeys, OnlyTheFirstEscapeIsExpanded)
{
    PopEffList list;
    // Only the first escape is varied, and the joined forms also lose the blanks around it, as in
    // "ab %ft c". The second stays in the key as plain text, so "a b c" finds nothing.
    list.addEffect(popup(7, "A %FT B %FT C"));
    for (const char* key : { "ab %ft c", "atob %ft c", "afromb %ft c", "a b %ft c", "a to b %ft c", "a from b %ft c" })
        EXPECT_EQ(list.findByName(GfString(key)), 7) << key;
    EXPECT_EQ(list.findByName(GfString("a b c")), 0);
}

TEST(PopEffListKeys, EmptyNameIsTheEmptyKey)
{
    PopEffList list;
    // An empty name is filed like any other, so an empty query gives 2 and not 0.
    list.addEffect(popup(2, ""));
    EXPECT_EQ(list.findByName(GfString()), 2);
}

TEST(PopEffListKeys, DumpListsKeysInOrder)
{
    // Six keys from Slide and one from Fade make seven lines, in alphabetical order although Slide
    // was added first; the null entry adds none.
    PopEffList list;
    list.addEffect(popup(3, "Slide %FT Left"));
    list.addEffect(popup(6, "Fade"));
    list.addEffect(nullptr);
    std::vector<std::string> dumped;
    {
        CategoryLogLines debug("debug"); // the debug print's category
        list.dump();
        std::istringstream lines(debug.text());
        // Each line is cut to begin at "PopEffList ", so whatever the log puts in front of it does
        // not matter.
        for (std::string line; std::getline(lines, line);)
            if (auto at = line.find("PopEffList "); at != std::string::npos)
                dumped.push_back(line.substr(at));
    }
    EXPECT_EQ(dumped,
        (std::vector<std::string> { "PopEffList 0 [fade]", "PopEffList 1 [slide from left]",
            "PopEffList 2 [slide left]", "PopEffList 3 [slide to left]", "PopEffList 4 [slidefromleft]",
            "PopEffList 5 [slideleft]", "PopEffList 6 [slidetoleft]" }));
    EXPECT_EQ(list.getEffect(99), nullptr); // seven slots, and slot 1 is empty
}

// A number without an entry gives effect 1, both for the gap at 2 and for 200 past the end. Null
// comes back only when slot 1 is empty too.
TEST(PopEffListKeys, LookupFallsBackToSlotOne)
{
    PopEffList list;
    list.addEffect(popup(1, "One"));
    list.addEffect(popup(3, "Three"));
    EXPECT_EQ(list.getEffect(3)->m_name, GfString("Three"));
    EXPECT_EQ(list.getEffect(2)->m_name, GfString("One"));
    EXPECT_EQ(list.getEffect(200)->m_name, GfString("One"));
}

TEST(PopEffListFile, RecordsFromTheDrawingFile)
{
    // The reader adds to the process-wide list, so it is emptied before and after.
    PopEffList::getInstance()->clear();
    ResourceTestReader reader;
    // The second record gives its number before its name; the order is free because the keys are
    // made only when the finished record is added. &amp; has become & by then.
    EXPECT_FALSE(reader.read("<?xml version=\"1.0\"?>\n<root><popupEffectData>"
                             "<popupEffect><name>Slide %FT Top</name><number>9</number></popupEffect>"
                             "<popupEffect><number>10</number><name>Fade &amp; Zoom</name></popupEffect>"
                             "</popupEffectData></root>\n"));
    EXPECT_EQ(PopEffList::getInstance()->findByName(GfString("slide from top")), 9);
    EXPECT_EQ(PopEffList::getInstance()->findByName(GfString("fade & zoom")), 10);
    PopEffList::getInstance()->clear();
}

} // namespace
