// The marquee step of a button: the text moves by the marquee speed per tick
// inside the view's text rectangle, by the current state's mode.
#include "UiTestSupport.h"

using namespace uitest;

namespace {

// Edges are inclusive: a right edge of 39 means 40 pixels. The measure function reads this global,
// so a test can change the text size after the button is made.
GfRect g_extent { 0, 0, 39, 9 };

// Ignores its arguments, which keeps the expected positions independent of fonts and of the text
// itself.
GfRect fixedExtent(State&, const GfRect&, bool, uint8_t)
{
    return g_extent;
}

class Marquee : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The measure is installed before the button exists, so no layout can use another one.
        Button::setTextMeasure(fixedExtent);
        // Reset for each test, since one of them widens the global.
        g_extent = { 0, 0, 39, 9 }; // 40 x 10
        button = makeButton(nullptr, 10, 10, 100, 30);
        view = attachView(*button); // text rectangle 0..99 x 0..29
        state().setText(L"Scrolling");
        state().setOnScreen(true, true);
    }
    void TearDown() override
    {
        // The hook is static and would otherwise stay in place for tests outside this fixture.
        Button::setTextMeasure(nullptr);
        UiTest::TearDown();
    }
    State& state() { return *button->getState(0); }
    State::Point position() { return state().getTextPosition(); }

    std::unique_ptr<Button> button;
    RecordingView* view = nullptr;
};

TEST_F(Marquee, LeftOnceRunsOutAndReturnsHome)
{
    state().setMarqueeMode(1);
    button->marqueeStep();
    // Centred: home (30, 10); the first tick moves one pixel.
    EXPECT_EQ(position(), (State::Point { 29, 10 }));
    // The justification reads 0 while the text is moving and comes back as 0x44 once the run has
    // finished.
    EXPECT_EQ(state().getTextJustification(), 0u);
    for (int i = 0; i < 69; ++i)
        button->marqueeStep();
    // 70 ticks from 30 end at -40, where the last column of the text is -1, just outside the area.
    // The next tick ends the run.
    EXPECT_EQ(position().x, -40);
    button->marqueeStep();
    EXPECT_TRUE(button->getMarquee().finished);
    EXPECT_EQ(position(), (State::Point { 30, 10 }));
    EXPECT_EQ(state().getTextJustification(), 0x44u);
    // A finished run ignores further ticks.
    button->marqueeStep();
    EXPECT_EQ(position(), (State::Point { 30, 10 }));
    // Off screen and on again: a new run.
    state().setOnScreen(false, true);
    button->marqueeStep();
    state().setOnScreen(true, true);
    button->marqueeStep();
    EXPECT_EQ(position().x, 29);
}

TEST_F(Marquee, LeftRepeatingStartsAgainAtTheRightEdge)
{
    state().setMarqueeMode(1);
    state().setMarqueeRepeat(true);
    for (int i = 0; i < 70; ++i)
        button->marqueeStep();
    EXPECT_EQ(position().x, -40);
    button->marqueeStep();
    // The restart places the text at the area's last column, 99, so its first column is visible at
    // once.
    EXPECT_EQ(position().x, 99);
    EXPECT_FALSE(button->getMarquee().finished);
}

TEST_F(Marquee, RightRepeatingStartsAgainLeftOfTheArea)
{
    state().setMarqueeMode(2);
    state().setMarqueeRepeat(true);
    for (int i = 0; i < 69; ++i)
        button->marqueeStep();
    // From 30, 69 ticks reach the last column; the one after wraps to minus the text width.
    EXPECT_EQ(position().x, 99);
    button->marqueeStep();
    EXPECT_EQ(position().x, -40);
}

TEST_F(Marquee, BackAndForthWithAWideTextSwingsBetweenBothEnds)
{
    g_extent = { 0, 0, 149, 9 }; // wider than the area
    state().setMarqueeMode(3);
    // Start values outside any reachable position, so the first tick sets both.
    int lowest = 1000;
    int highest = -1000;
    // The swing spans 51 pixels, from -51 to 0, so 200 ticks of one pixel reach both ends
    // whichever way it starts.
    for (int i = 0; i < 200; ++i) {
        button->marqueeStep();
        lowest = std::min(lowest, position().x);
        highest = std::max(highest, position().x);
    }
    // Its right end reaches the area's right edge, its left end the left edge.
    EXPECT_EQ(lowest + 150, 99);
    EXPECT_EQ(highest, 0);
}

TEST_F(Marquee, UpAndDownMoveTheTextVertically)
{
    state().setMarqueeMode(4);
    state().setMarqueeRepeat(true);
    for (int i = 0; i < 20; ++i)
        button->marqueeStep();
    // 10 - 20 = -10 puts the 10 pixel high text just above the area; the restart is at the bottom
    // row, 29.
    EXPECT_EQ(position(), (State::Point { 30, -10 }));
    button->marqueeStep();
    EXPECT_EQ(position().y, 29);

    auto other = makeButton(nullptr, 10, 50, 100, 30);
    attachView(*other);
    State& down = *other->getState(0);
    down.setOnScreen(true, true);
    down.setMarqueeMode(5);
    // Without repeat, 19 ticks bring y from 10 to 29 and the 20th sends the text home.
    for (int i = 0; i < 19; ++i)
        other->marqueeStep();
    EXPECT_EQ(down.getTextPosition(), (State::Point { 30, 29 }));
    other->marqueeStep();
    EXPECT_TRUE(other->getMarquee().finished);
    EXPECT_EQ(down.getTextPosition(), (State::Point { 30, 10 }));
}

TEST_F(Marquee, ASpeedOf0LeavesTheTextWhereTheLayoutPutIt)
{
    panel.speed = 0;
    state().setMarqueeMode(1);
    for (int i = 0; i < 10; ++i)
        button->marqueeStep();
    // A tick still lays the text out at its centred home; it only adds no movement.
    EXPECT_EQ(position(), (State::Point { 30, 10 }));
}

TEST_F(Marquee, AStateOffScreenDoesNotMove)
{
    state().setMarqueeMode(1);
    state().setOnScreen(false, true);
    button->marqueeStep();
    // Off screen the tick skips the layout as well, or the text would be at (30, 10).
    EXPECT_EQ(position(), (State::Point { 0, 0 }));
}

TEST_F(Marquee, DesignedOffsetsAreUsedWithoutJustification)
{
    state().setTextJustification(0);
    state().setTextX(12);
    state().setTextY(3);
    state().setMarqueeMode(2);
    button->marqueeStep();
    // With justification 0 the offsets are home, so the first tick gives 12 + 1.
    EXPECT_EQ(position(), (State::Point { 13, 3 }));
    // The text passes column 99 well within these 100 ticks, and the remaining ones must leave it
    // at home.
    for (int i = 0; i < 100; ++i)
        button->marqueeStep();
    EXPECT_TRUE(button->getMarquee().finished);
    EXPECT_EQ(position(), (State::Point { 12, 3 }));
    // The end of a run restores the justification set above, not the 0x44 of a centred text.
    EXPECT_EQ(state().getTextJustification(), 0u);
}

} // namespace
