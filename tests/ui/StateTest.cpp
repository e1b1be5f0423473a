// A state's attribute tokens and the rules behind them.
#include "UiTestSupport.h"

using namespace uitest;

namespace {

class StateTokens : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        button = makeButton(nullptr, 0, 0, 200, 200, 1);
    }
    State& state() { return *button->getState(0); }
    void set(int token, const char* text, GfFixed scale = c_FixedOne)
    {
        state().setParameter(token, text, nullptr, scale, scale);
    }

    std::unique_ptr<Button> button;
};

TEST_F(StateTokens, JustificationNumbersBecomeFlags)
{
    const std::pair<const char*, uint32_t> rows[] = { { "0", 0 }, { "1", 0x11 }, { "2", 0x14 }, { "3", 0x12 },
        { "4", 0x41 }, { "5", 0x44 }, { "6", 0x42 }, { "7", 0x21 }, { "8", 0x24 }, { "9", 0x22 }, { "12", 0 } };
    for (const auto& [number, flags] : rows) {
        set(State::TextJustify, number);
        EXPECT_EQ(state().getTextJustification(), flags) << number;
        EXPECT_EQ(state().getDesignedTextJustification(), flags) << number;
        EXPECT_EQ(State::justificationNumber(flags), flags ? std::stoul(number) : 0u);
    }
}

TEST_F(StateTokens, OnlyALongerTextWithADollarHasALevelPlaceholder)
{
    set(State::Text, "$");
    EXPECT_FALSE(state().hasLevelFormat());
    set(State::Text, "Vol $V");
    EXPECT_TRUE(state().hasLevelFormat());
    set(State::Text, "plain");
    EXPECT_FALSE(state().hasLevelFormat());
}

TEST_F(StateTokens, PositionsScaleAndBoundsHold)
{
    set(State::TextX, "-10", 384);
    set(State::BitmapY, "7", 128);
    EXPECT_EQ(state().getDesignedTextPosition().x, -15);
    EXPECT_EQ(state().getDesignedBitmapPosition().y, 3);
    set(State::VideoInput, "140");
    set(State::VideoInput, "141");
    EXPECT_EQ(state().getVideoInput(), 140u);
    set(State::ScaleAxes, "XY");
    EXPECT_TRUE(state().getScaleX());
    EXPECT_TRUE(state().getScaleY());
    set(State::ScaleAxes, "none");
    EXPECT_FALSE(state().getScaleX());
    EXPECT_FALSE(state().getScaleY());
    set(State::Opacity, "-1");
    EXPECT_EQ(state().getOpacity(), 255);
}

TEST_F(StateTokens, WordWrapStaysOffInTheHorizontalMarquees)
{
    set(State::MarqueeMode, "2");
    set(State::WordWrap, "1");
    EXPECT_FALSE(state().getWordWrap());
    set(State::MarqueeMode, "4");
    set(State::WordWrap, "1");
    EXPECT_TRUE(state().getWordWrap());
    set(State::MarqueeMode, "1");
    EXPECT_FALSE(state().getWordWrap());
}

// Stretched on both axes, each axis takes its own factor.
TEST_F(StateTokens, BothAxesScaledOnTheirOwn)
{
    set(State::ScaleBitmap, "1");
    set(State::ScaleAxes, "xy");
    set(State::Bitmap, "wide.png");
    EXPECT_EQ(state().getLayerScale(State::BitmapLayer), (std::array<GfFixed, 2> { 128, 170 }));
    EXPECT_TRUE(state().imageNeedsRefresh(200, 200));
}

TEST_F(StateTokens, AnImageThatNoLongerFitsNeedsARefresh)
{
    set(State::Bitmap, "small.png");
    EXPECT_FALSE(state().imageNeedsRefresh(200, 200)) << "not scaled";
    set(State::ScaleBitmap, "1");
    EXPECT_FALSE(state().imageNeedsRefresh(200, 200)) << "smaller than the element";
    button->resize(0, 0, 50, 50);
    EXPECT_TRUE(state().imageNeedsRefresh(50, 50));
}

} // namespace
