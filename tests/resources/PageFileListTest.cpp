// The page file list of the project being loaded.
#include "resources/PageFileList.h"

#include <gtest/gtest.h>

namespace {

PageEntry* entry(const char* name, const char* file)
{
    auto* e = new PageEntry;
    e->setAttribute(PageEntry::Name, name, nullptr);
    e->setAttribute(PageEntry::File, file, nullptr);
    return e;
}

TEST(PageFileList, EntriesInOrderRepeatsIncluded)
{
    PageFileList list;
    // The repeated Main takes a place of its own, which puts Pop at index 2.
    EXPECT_TRUE(list.add(entry("Main", "main.xml")));
    EXPECT_TRUE(list.add(entry("Main", "main.xml")));
    EXPECT_TRUE(list.add(entry("Pop", "pop.xml")));
    EXPECT_FALSE(list.add(nullptr));
    ASSERT_EQ(list.count(), 3u);
    EXPECT_EQ(list.getPageName(1), GfString("Main"));
    EXPECT_EQ(list.getPageFile(2), GfString("pop.xml"));
    // An index past the end, even the largest size_t made from -1, gives an empty text instead of
    // reading outside the list.
    EXPECT_TRUE(list.getPageFile(3).empty());
    EXPECT_TRUE(list.getPageName(static_cast<std::size_t>(-1)).empty());
}

TEST(PageFileList, ClearLeavesOnlyTheNextProject)
{
    PageFileList list;
    list.add(entry("Setup", "setup.xml"));
    // Indexes start again at 0 after clear(), so User stands where Setup stood.
    list.clear();
    EXPECT_EQ(list.count(), 0u);
    list.add(entry("User", "user.xml"));
    ASSERT_EQ(list.count(), 1u);
    EXPECT_EQ(list.getPageName(0), GfString("User"));
}

TEST(PageEntry, OnlyNameAndFile)
{
    PageEntry e;
    // Ids without a field are answered with true as well, so the result does not tell whether
    // anything was stored.
    EXPECT_TRUE(e.setAttribute(PageEntry::Entry, "x", nullptr));
    EXPECT_TRUE(e.setAttribute(7, "y", nullptr));
    EXPECT_TRUE(e.name.empty());
    EXPECT_TRUE(e.file.empty());
    // This absolute path is not taken over: the call still returns true, but file stays empty.
    EXPECT_TRUE(e.setAttribute(PageEntry::File, "/etc/shadow", nullptr));
    EXPECT_TRUE(e.file.empty());
}

TEST(PageFileList, OneListForTheProcess)
{
    EXPECT_EQ(PageFileList::getInstance(), PageFileList::getInstance());
}

} // namespace
