/*
 * Checks how a list of screen areas to redraw keeps itself short. add() either merges a new
 * rectangle with a queued one or queues it separately, while push() queues without merging, which
 * lets the tests try each merge rule alone. pop() first folds together rectangles that have come
 * to fit, then hands out the front one. Corners are inclusive, so { 0, 0, 9, 9 } covers 10 x 10
 * pixels.
 */
#include "graphics/GfInvalidList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct MergeRow {
    const char* name;
    GfRect first;
    GfRect second;
    std::vector<GfRect> queued;
};

class GfInvalidMerge : public ::testing::TestWithParam<MergeRow> { };

TEST_P(GfInvalidMerge, SecondRectangleMergesOrQueues)
{
    GfInvalidList list;
    list.add(GetParam().first);
    list.add(GetParam().second);
    std::vector<GfRect> queued(list.rects().begin(), list.rects().end());
    EXPECT_EQ(queued, GetParam().queued);
}

// Cost compares areas: the first overlap joins 10000 + 10000 pixels into 22500, while the two
// strips, 2000 each, would need 32000 and stay apart.
INSTANTIATE_TEST_SUITE_P(Rows, GfInvalidMerge,
    ::testing::Values(
        MergeRow { "NeighboursAtTheLimit", { 10, 10, 19, 19 }, { 20, 10, 29, 19 }, { { 10, 10, 29, 19 } } },
        MergeRow { "FarApart", { 0, 0, 9, 9 }, { 100, 100, 109, 109 }, { { 0, 0, 9, 9 }, { 100, 100, 109, 109 } } },
        MergeRow { "OverlapMergedByCost", { 0, 0, 99, 99 }, { 50, 50, 149, 149 }, { { 0, 0, 149, 149 } } },
        MergeRow { "WideOverlapMergedByCost", { 0, 0, 99, 99 }, { 90, 0, 289, 199 }, { { 0, 0, 289, 199 } } },
        MergeRow {
            "TwoStripsApart", { 0, 0, 9, 199 }, { 150, 0, 159, 199 }, { { 0, 0, 9, 199 }, { 150, 0, 159, 199 } } },
        MergeRow { "OnePixelNeighbours", { 1, 0, 1, 0 }, { 0, 0, 0, 0 }, { { 0, 0, 1, 0 } } },
        MergeRow { "OverlapBeyondTheCost", { 0, 0, 199, 9 }, { 190, 0, 199, 199 }, { { 0, 0, 199, 199 } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GfInvalidList, OverlapRuleMergesWhatTheCostRuleRefuses)
{
    GfInvalidList list;
    list.push({ 0, 0, 199, 9 });
    // Two areas of 2000 would grow to 40000, so cost refuses; overlapping alone is enough for the
    // second rule.
    EXPECT_FALSE(list.mergeIfCheaper({ 190, 0, 199, 199 }, 0));
    EXPECT_TRUE(list.mergeIfOverlapping({ 190, 0, 199, 199 }, 0));
    EXPECT_EQ(list.rects().front(), (GfRect { 0, 0, 199, 199 }));
}

TEST(GfInvalidList, CoalescingFoldsRectanglesThatGrewTogether)
{
    GfInvalidList list;
    list.push({ 0, 0, 9, 9 });
    list.push({ 40, 0, 49, 9 });
    list.push({ 10, 0, 39, 9 }); // bridges the two
    GfRect front;
    ASSERT_TRUE(list.pop(front));
    EXPECT_EQ(front, (GfRect { 0, 0, 49, 9 }));
    // One pop took all three, so nothing is left.
    EXPECT_EQ(list.size(), 0u);
    EXPECT_FALSE(list.pop(front));
}

} // namespace
