#include "media/VideoPlacement.h"

#include <gtest/gtest.h>

namespace {

struct PlacementRow {
    const char* name;
    int screenWidth, screenHeight, rotation;
    GfRect button;
    GfRect translated;
    int x, y, width, height, code;
};

class Placement : public ::testing::TestWithParam<PlacementRow> { };

TEST_P(Placement, WindowOfTheButton)
{
    const PlacementRow& row = GetParam();
    const VideoPlacement place { row.screenWidth, row.screenHeight };
    GfRect turned = row.button;
    place.translateRect(turned, row.rotation);
    EXPECT_EQ(turned.left, row.translated.left);
    EXPECT_EQ(turned.top, row.translated.top);
    EXPECT_EQ(turned.right, row.translated.right);
    EXPECT_EQ(turned.bottom, row.translated.bottom);
    const GfRect window = place.window(row.button, row.rotation);
    EXPECT_EQ(window.left, row.x);
    EXPECT_EQ(window.top, row.y);
    EXPECT_EQ(window.width(), row.width);
    EXPECT_EQ(window.height(), row.height);
    EXPECT_EQ(VideoPlacement::rotationCode(row.rotation), row.code);
    EXPECT_TRUE(place.onScreen(row.button, row.rotation));
}

INSTANTIATE_TEST_SUITE_P(Table, Placement,
    ::testing::Values(PlacementRow { "UnturnedAlignsToEight", 800, 480, 0, { 13, 13, 212, 162 }, { 13, 13, 212, 162 },
                          8, 8, 208, 160, 0 },
        PlacementRow { "HalfTurnTranslatesFirst", 800, 480, 180, { 13, 13, 212, 162 }, { 587, 317, 786, 466 }, 584, 312,
            208, 160, 3 },
        PlacementRow { "EdgesAtZeroStay", 800, 480, 0, { 0, 0, 199, 149 }, { 0, 0, 199, 149 }, 0, 0, 200, 152, 0 },
        PlacementRow {
            "QuarterTurnCapsAt1024", 1280, 800, 90, { 0, 0, 399, 1099 }, { 0, 400, 1099, 799 }, 0, 400, 1024, 400, 7 },
        PlacementRow {
            "ThreeQuarterTurn", 800, 480, 270, { 8, 16, 207, 175 }, { 624, 8, 783, 207 }, 624, 8, 160, 200, 4 }),
    [](const ::testing::TestParamInfo<PlacementRow>& info) { return std::string(info.param.name); });

TEST(Placement, ButtonOffTheScreenHasNoWindow)
{
    const VideoPlacement place { 800, 480 };
    EXPECT_FALSE(place.onScreen(GfRect { 601, 0, 800, 100 }, 0));
    EXPECT_FALSE(place.onScreen(GfRect { -1, 0, 100, 100 }, 0));
    EXPECT_FALSE(place.onScreen(GfRect { 0, 400, 100, 480 }, 0));
    // Limits exchanged for a quarter turn.
    EXPECT_TRUE(place.onScreen(GfRect { 0, 0, 479, 799 }, 90));
    EXPECT_FALSE(place.onScreen(GfRect { 0, 0, 799, 479 }, 90));
}

} // namespace
