#include "ui/panel/PreviousPageList.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct NamedPage {
    std::string name;
};

bool isSystem(const NamedPage* page)
{
    return page->name.rfind("__", 0) == 0;
}

class PreviousPageListTest : public ::testing::Test {
protected:
    // A flip with push-previous: the page left goes to the front.
    void flip(NamedPage& to)
    {
        if (&to == current) {
            return;
        }
        list.push(current);
        current = &to;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (NamedPage* page : list.snapshot()) {
            out.push_back(page->name);
        }
        return out;
    }

    NamedPage x { "X" }, a { "A" }, b { "B" }, setup { "__setup" }, keyboard { "__keyboard" };
    NamedPage* current = &x;
    PreviousPageList<NamedPage> list;
};

TEST_F(PreviousPageListTest, RepeatedFlipsListEachPageOnceMostRecentFirst)
{
    flip(a);
    flip(b);
    flip(a);
    flip(b);
    EXPECT_EQ(names(), (std::vector<std::string> { "A", "B", "X" }));
}

TEST_F(PreviousPageListTest, PopTakesTheFrontAndEmptyGivesNull)
{
    EXPECT_FALSE(list.push(nullptr));
    list.push(&x);
    list.push(&a);
    EXPECT_EQ(list.pop(), &a);
    EXPECT_EQ(list.pop(), &x);
    EXPECT_EQ(list.pop(), nullptr);
}

TEST_F(PreviousPageListTest, UnwindSkipsSystemPagesAndKeepsTheUserPage)
{
    list.push(&a);
    list.push(&keyboard);
    list.push(&setup);
    int skipped = -1;
    EXPECT_EQ(list.unwindToUserPage(isSystem, skipped), &a);
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(names(), (std::vector<std::string> { "A" }));
}

TEST_F(PreviousPageListTest, UnwindOverOnlySystemPagesEmptiesTheList)
{
    list.push(&setup);
    int skipped = -1;
    EXPECT_EQ(list.unwindToUserPage(isSystem, skipped), nullptr);
    EXPECT_EQ(skipped, 1);
    EXPECT_TRUE(list.empty());
}

// Flips from the event loop, the command parser and the control link at once
// never leave a page listed twice or lose the list's shape.
TEST_F(PreviousPageListTest, ConcurrentPushesAndPopsKeepEachPageOnce)
{
    std::vector<NamedPage> pages(8);
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i].name = "P" + std::to_string(i);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                list.push(&pages[(i + t) % pages.size()]);
                if (i % 7 == 0) {
                    list.pop();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<NamedPage*> left = list.snapshot();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(std::adjacent_find(left.begin(), left.end()), left.end());
    EXPECT_LE(left.size(), pages.size());
}

} // namespace
