// Multi-state bargraphs: the state a level picks in each direction, the
// touch map's pixels as levels, and a map that is missing.
#include "BargraphTestSupport.h"

#include "ui/views/MultiStateBargraphView.h"
#include "ui/widgets/MultiStateBargraph.h"

#include <png.h>

#include <cstring>

using namespace viewtest;
using namespace bartest;

namespace {

struct StateRow {
    const char* name;
    uint32_t direction;
    float position;
    int states;
    int state;
};

class LevelStates : public ::testing::TestWithParam<StateRow> { };

TEST_P(LevelStates, ThePositionPicksTheNearestState)
{
    // The client is 100 pixels wide and high, with both ends included.
    const GfRect client { 0, 0, 99, 99 };
    EXPECT_EQ(MultiStateBargraph::stateFor(GetParam().direction, GetParam().position, client, GetParam().states),
        GetParam().state);
}

// Position 25 is a quarter of the way, which falls on state 1 of 0 to 4. A vertical bar is turned
// round, as pixel 0 is its top. A touch map position is not measured against the client: 128 lies
// beyond its 100 pixels, yet gives the middle one of three states and not the last. With no states
// the answer is 0, so callers can't tell that case from the first state.
INSTANTIATE_TEST_SUITE_P(MultiStateBargraph, LevelStates,
    ::testing::Values(StateRow { "HorizontalLow", Bargraph::Horizontal, 0.0F, 5, 0 },
        StateRow { "HorizontalQuarter", Bargraph::Horizontal, 25.0F, 5, 1 },
        StateRow { "HorizontalHigh", Bargraph::Horizontal, 100.0F, 5, 4 },
        StateRow { "VerticalCountsFromTheBottom", Bargraph::Vertical, 100.0F, 5, 0 },
        StateRow { "VerticalTop", Bargraph::Vertical, 0.0F, 5, 4 },
        StateRow { "TouchMapMiddle", Bargraph::TouchMap, 128.0F, 3, 1 },
        StateRow { "OneStateIsAlwaysTheFirst", Bargraph::Horizontal, 100.0F, 1, 0 },
        StateRow { "NoStates", Bargraph::Horizontal, 100.0F, 0, 0 },
        StateRow { "OutsideTheClientClamps", Bargraph::Horizontal, 300.0F, 5, 4 }),
    [](const auto& info) { return std::string(info.param.name); });

// A PNG that keeps its alpha: the touch map marks pixels by it.
void writeMap(const std::string& path, int w, int h, const std::vector<uint32_t>& argb)
{
    png_image image;
    // libpng's simplified interface needs the struct zeroed and its version set before the call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    // Blue, green, red, alpha in byte order is what a 0xAARRGGBB word looks like in memory on a
    // little-endian machine, so the words can be written as they are.
    image.format = PNG_FORMAT_BGRA;
    // The row stride 0 means rows packed without gaps. A failed assertion leaves only this helper;
    // the calling test goes on.
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, argb.data(), 0, nullptr), 0);
}

class MultiStateBargraphs : public ViewTest {
protected:
    // Builds a shown bar of 100 x 40. The tokens come after the size and the states, so a test can
    // override the size, and before show(), so the view is made with them in place.
    std::unique_ptr<MultiStateBargraph> make(Tokens tokens, int states)
    {
        auto bar = std::make_unique<MultiStateBargraph>(nullptr);
        bar->setParameterNoScale(Model::Width, "100", nullptr);
        bar->setParameterNoScale(Model::Height, "40", nullptr);
        for (int i = 0; i < states; ++i)
            bar->addState(std::make_unique<State>(bar.get()), i);
        for (const auto& [token, text] : tokens)
            bar->setParameterNoScale(token, text, nullptr);
        show(*bar);
        return bar;
    }
    void TearDown() override
    {
        // LevelClock holds a bare pointer to a clock that belongs to one test, so it is taken back
        // before the next test starts.
        LevelClock::set(nullptr);
        ViewTest::TearDown();
    }
};

TEST_F(MultiStateBargraphs, TheLevelPicksOneOfFiveStates)
{
    auto bar = make({ { Bargraph::DirectionToken, "horizontal" } }, 5);
    EXPECT_NE(dynamic_cast<MultiStateBargraphView*>(bar->getView()), nullptr);
    // With 255 as the top, level 64 is about a quarter and gives state 1, and 200 is about 3.1 of
    // the four steps and gives state 3.
    for (const auto& [level, state] :
        std::vector<std::pair<int, int>> { { 0, 0 }, { 64, 1 }, { 128, 2 }, { 200, 3 }, { 255, 4 } }) {
        bar->setLevel(ubyte(level));
        EXPECT_EQ(bar->getCurrentStateIndex(), state) << "level " << level;
    }
    // The loop left the bar in state 4, so the 0 below shows that disabling really overrides the
    // level.
    bar->setEnabled(false);
    bar->setLevel(ubyte(255));
    EXPECT_EQ(bar->getCurrentStateIndex(), 0) << "a disabled button stays in state 0";
}

TEST_F(MultiStateBargraphs, AVerticalBarCountsFromTheBottom)
{
    auto bar = make({}, 5);
    // stateFor() counts position 0, the top, as the highest state, so a full level must be turned
    // into the top pixel first.
    bar->setLevel(ubyte(255));
    EXPECT_EQ(bar->getCurrentStateIndex(), 4);
    bar->setLevel(ubyte(0));
    EXPECT_EQ(bar->getCurrentStateIndex(), 0);
}

TEST_F(MultiStateBargraphs, TheTouchMapsMarkedPixelsAreLevels)
{
    // 10 x 10, centred in the 100 x 40 button: its left half gives red 40,
    // its right half is see-through.
    std::vector<uint32_t> map(100);
    // The see-through half has red 255, so a lookup that ignored alpha would answer 255 there
    // instead of refusing.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            map[static_cast<size_t>(y * 10 + x)] = x < 5 ? 0xFF280000u : 0x00FF0000u;
    writeMap(sysroot.path("/opt/qel/user/project/images/map.png"), 10, 10, map);
    auto bar = make({ { Bargraph::DirectionToken, "touchMap" }, { MultiStateBargraph::TouchMapToken, "map.png" },
                        { Bargraph::FunctionToken, "active" } },
        3);
    ASSERT_TRUE(bar->hasTouchMap());
    auto controller = viewOf(*bar)->getLevelController();
    ASSERT_NE(controller, nullptr);
    int16_t position = 0;
    // Centring puts the map at (100 - 10) / 2 = 45 across and (40 - 10) / 2 = 15 down. Point 46,
    // 20 is therefore map pixel 1, 5 with red 0x28 = 40, and 52, 20 is pixel 7, 5 in the
    // see-through half.
    EXPECT_TRUE(controller->positionFromPoint(EventPoint { 46, 20, 0 }, position));
    EXPECT_EQ(position, 40);
    // A refused point must leave the caller's position as it was; the 7 makes a stray write
    // visible.
    position = 7;
    EXPECT_FALSE(controller->positionFromPoint(EventPoint { 52, 20, 0 }, position)) << "see-through";
    EXPECT_EQ(position, 7);
    EXPECT_FALSE(controller->positionFromPoint(EventPoint { 5, 5, 0 }, position)) << "off the map";
    // On a touch map the red value is the level itself: 40 out of 255 stays 40.
    EXPECT_EQ(BargraphView::pixelToLevel(bar->getRange(), false, 40.0F, 255.0F, 0.0F).toInt64(), 40);
}

TEST_F(MultiStateBargraphs, WithoutItsMapATouchMapBarIgnoresTouches)
{
    // Declared before the bar, so the bar and its controller are gone before the clock they use.
    DrivenClock clock;
    LevelClock::set(&clock);
    auto bar = make({ { Bargraph::DirectionToken, "touchMap" }, { MultiStateBargraph::TouchMapToken, "missing.png" },
                        { Bargraph::LevelCodeToken, "9" }, { Bargraph::FunctionToken, "active" } },
        3);
    EXPECT_FALSE(bar->hasTouchMap());
    auto controller = viewOf(*bar)->getLevelController();
    int16_t position = 3;
    EXPECT_FALSE(controller->positionFromPoint(EventPoint { 50, 20, 0 }, position));
    MouseEvent press = event(Event::TouchPress, 50, 20);
    controller->handleMouseEvent(&press);
    // Waits until the controller has slept twice, so the release meets a run in progress and not
    // one that has yet to start.
    ASSERT_TRUE(eventually([&] { return clock.sleeps().size() >= 2; }));
    MouseEvent release = event(Event::TouchRelease, 50, 20);
    controller->handleMouseEvent(&release);
    // The level is read only after the run has ended, as the controller could still change it
    // before that.
    ASSERT_TRUE(eventually([&] { return !controller->isRunning(); }));
    // The release sends where the bar already was, nothing the finger chose.
    EXPECT_EQ(bar->getLevel().toInt64(), 0);
    EXPECT_EQ(bar->getCurrentStateIndex(), 0);
}

} // namespace
