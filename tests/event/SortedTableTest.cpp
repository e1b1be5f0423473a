#include "event/SortedTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Item {
    int key;
    int sortKey() const { return key; }
};

// The table's bounds agree with the standard ones for every key around the
// table's, at every size from empty to past a few growth steps, with runs of
// equal keys, and after removals moved the keys that follow.
TEST(SortedTable, BoundsAgreeWithTheStandardOnesAtEverySize)
{
    std::vector<std::unique_ptr<Item>> items;
    SortedTable<Item> table(4);
    std::vector<int> keys;
    auto check = [&] {
        ASSERT_EQ(table.size(), keys.size());
        for (int key = -2; key <= 2 * static_cast<int>(keys.size()) + 2; ++key) {
            auto lower = std::lower_bound(keys.begin(), keys.end(), key) - keys.begin();
            auto upper = std::upper_bound(keys.begin(), keys.end(), key) - keys.begin();
            EXPECT_EQ(table.lowerBound(key), static_cast<uint32_t>(lower)) << "key " << key;
            EXPECT_EQ(table.upperBound(key), static_cast<uint32_t>(upper)) << "key " << key;
            Item* found = table.find(key);
            if (lower < upper) {
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(found, table.at(static_cast<uint32_t>(lower)));
            } else {
                EXPECT_EQ(found, nullptr);
            }
        }
    };
    check();
    for (int i = 0; i < 40; ++i) {
        int key = (i * 7) % 23; // repeats once past 23
        items.push_back(std::make_unique<Item>(Item { key }));
        uint32_t at = table.upperBound(key);
        ASSERT_TRUE(table.insertAt(at, items.back().get()));
        keys.insert(keys.begin() + at, key);
        check();
    }
    while (!keys.empty()) {
        uint32_t at = static_cast<uint32_t>(keys.size() / 3);
        table.removeAt(at);
        keys.erase(keys.begin() + at);
        check();
    }
}

} // namespace
