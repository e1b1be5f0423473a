// The level controller on the level worker pool with a driven clock: ramp
// steps and periods, which steps send their level, the centre and drag
// functions, and a second finger on a held bar.
#include "BargraphTestSupport.h"

using namespace viewtest;
using namespace bartest;

namespace {

// One ms value serves as both the up and the down ramp time, so each row checks the two directions
// with the same expected numbers.
struct SpeedRow {
    const char* name;
    int range;
    int ms;
    int pixels;
    int period;
};

class RampSpeeds : public ::testing::TestWithParam<SpeedRow> { };

TEST_P(RampSpeeds, StepSizesFollowTheRampTime)
{
    // At the 30 ms period a step is range * 30 / ms: 100 * 30 / 200 gives 15 pixels. For 5000 ms
    // that would be 0.6 of a pixel, so the step stays at 1 and the period stretches to 5000 / 100
    // = 50 ms. A range of 0 gives a step of 0.
    const LevelController::Speed speed = LevelController::stepSizes(GetParam().range, GetParam().ms, GetParam().ms);
    EXPECT_EQ(speed.upPixels, GetParam().pixels);
    EXPECT_EQ(speed.upPeriod, GetParam().period);
    EXPECT_EQ(speed.downPixels, GetParam().pixels);
    EXPECT_EQ(speed.downPeriod, GetParam().period);
}

INSTANTIATE_TEST_SUITE_P(LevelController, RampSpeeds,
    ::testing::Values(SpeedRow { "TwoHundredMsOverAHundredPixels", 100, 200, 15, 30 },
        SpeedRow { "FiveSecondsIsOnePixelEveryFiftyMs", 100, 5000, 1, 50 },
        SpeedRow { "NoRampJumpsInOneStep", 100, 0, 100, 30 }, SpeedRow { "ShortRampJumps", 100, 30, 100, 30 },
        SpeedRow { "SlowStepsNeverBelowThirtyMs", 100, 2950, 1, 30 },
        SpeedRow { "NoLengthNeverDivides", 0, 200, 0, 30 }),
    [](const auto& info) { return std::string(info.param.name); });

class LevelControllers : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        LevelClock::set(&clock);
    }
    void TearDown() override
    {
        // The bars go while the driven clock is still installed and the base fixture still stands,
        // so nothing they do while being destroyed meets a half-dismantled fixture.
        bars.clear();
        LevelClock::set(nullptr);
        ViewTest::TearDown();
    }
    // A horizontal bar of 100 pixels on level 1,5 that takes touches.
    TracedBargraph& bar(Tokens extra = {})
    {
        // The ramp tokens count in tenths of a second: "2" is the 200 ms ramp.
        auto made = makeBar<TracedBargraph>(0, 0, 100, 20,
            { { Bargraph::DirectionToken, "horizontal" }, { Bargraph::LevelCodeToken, "5" },
                { Bargraph::FunctionToken, "active" }, { Bargraph::RampUpToken, "2" },
                { Bargraph::RampDownToken, "2" } });
        // Extras are applied after the defaults, so a token named again replaces its default, as
        // when a test gives its own ramp or function.
        for (const auto& [token, text] : extra)
            made->setParameterNoScale(token, text, nullptr);
        show(*made);
        bars.push_back(std::move(made));
        // Drops what was recorded while the bar was made and shown, so a test compares only the
        // traffic its own touches cause.
        traffic.taken();
        // The vector holds pointers, so this reference survives later calls of bar() and ends only
        // when the bars are cleared.
        return *bars.back();
    }
    static std::shared_ptr<LevelController> controllerOf(Bargraph& b) { return viewOf(b)->getLevelController(); }
    static void touch(LevelController& c, uint32_t type, int x, int id = 0)
    {
        MouseEvent e = event(type, x, 10, id);
        c.handleMouseEvent(&e);
    }
    // Waits until the run rests on its semaphore with the finger still on.
    bool resting(LevelController&, std::size_t sleeps)
    {
        // The count covers all sleeps since the clock was made, not those since the last call. A
        // test therefore passes the ramp waits plus the resting waits it expects in total.
        return eventually([&] { return clock.sleeps().size() >= sleeps; });
    }
    bool ended(LevelController& c)
    {
        return eventually([&] { return !c.isRunning(); });
    }

    DrivenClock clock;
    std::vector<std::unique_ptr<TracedBargraph>> bars;
};

TEST_F(LevelControllers, ATwoHundredMsRampMovesFifteenPixelsEveryThirtyMs)
{
    TracedBargraph& b = bar();
    auto c = controllerOf(b);
    ASSERT_NE(c, nullptr);
    touch(*c, Event::TouchPress, 99);
    ASSERT_TRUE(resting(*c, 8));
    // The last step is cut short: 90 + 15 would be 105, past the finger at 99.
    EXPECT_EQ(b.positions(), (std::vector<int> { 15, 30, 45, 60, 75, 90, 99 }));
    // Six waits of 30 ms lie between the seven positions; the 60 ms waits are the run resting at
    // its target.
    EXPECT_EQ(clock.sleeps(), (std::vector<int64_t> { 30, 30, 30, 30, 30, 30, 60, 60 }));
    EXPECT_TRUE(b.isLevelHeld());
    touch(*c, Event::TouchRelease, 99);
    ASSERT_TRUE(ended(*c));
    // Every second step of a fast ramp, the step that reaches the finger and
    // the release's last word.
    EXPECT_EQ(traffic.taken(),
        (std::vector<std::string> { "lv 1,5=38", "lv 1,5=115", "lv 1,5=191", "lv 1,5=252", "lv 1,5=252" }));
    EXPECT_FALSE(b.isLevelHeld());
    EXPECT_EQ(b.getTouchOwner(), -1);
    EXPECT_EQ(b.getLevel().toInt64(), 252);
}

TEST_F(LevelControllers, ASlowRampSendsEveryStep)
{
    // "100" is ten seconds over 100 pixels, hence one pixel every 100 ms. At that pace positions
    // 1, 2 and 3 are each sent, as 3, 5 and 8, and the release repeats the 8.
    TracedBargraph& b = bar({ { Bargraph::RampUpToken, "100" } });
    auto c = controllerOf(b);
    touch(*c, Event::TouchPress, 3);
    ASSERT_TRUE(resting(*c, 4));
    EXPECT_EQ(b.positions(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(clock.sleeps(), (std::vector<int64_t> { 100, 100, 60, 60 }));
    touch(*c, Event::TouchRelease, 3);
    ASSERT_TRUE(ended(*c));
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "lv 1,5=3", "lv 1,5=5", "lv 1,5=8", "lv 1,5=8" }));
}

TEST_F(LevelControllers, ASecondFingerIsIgnoredAndItsReleaseKeepsTheHold)
{
    // Without a ramp the bar jumps to its target in one step, so the test depends on which finger
    // steers and not on timing.
    TracedBargraph& b = bar({ { Bargraph::RampUpToken, "0" } });
    auto c = controllerOf(b);
    touch(*c, Event::TouchPress, 40, 1);
    ASSERT_TRUE(resting(*c, 2));
    touch(*c, Event::TouchPress, 90, 2);
    touch(*c, Event::TouchMove, 80, 2);
    // Neither the press at 90 nor the move to 80 by finger 2 replaces the target that finger 1
    // set.
    EXPECT_EQ(c->getTargetPosition(), 40);
    touch(*c, Event::TouchRelease, 80, 2);
    EXPECT_EQ(b.getTouchOwner(), 1);
    EXPECT_TRUE(b.isLevelHeld());
    EXPECT_FALSE(c->isReleased());
    // Finger 1 still steers after the other finger's release.
    touch(*c, Event::TouchMove, 60, 1);
    EXPECT_EQ(c->getTargetPosition(), 60);
    // The run follows the target on another thread, so the position has to be awaited before the
    // finger lifts.
    ASSERT_TRUE(eventually([&] { return c->getCurrentPosition() == 60; }));
    touch(*c, Event::TouchRelease, 60, 1);
    ASSERT_TRUE(ended(*c));
    EXPECT_EQ(b.getTouchOwner(), -1);
    EXPECT_EQ(b.getLevel().toInt64(), 153);
}

TEST_F(LevelControllers, OnePixelMovesAreJitterButTheEndsAlwaysCount)
{
    TracedBargraph& b = bar();
    auto c = controllerOf(b);
    int16_t p = 50;
    // The position is passed by reference as the old value and the result. A rejected move must
    // leave it at 50: had it become 51, the next point, 52, would be only one pixel away and be
    // rejected too.
    EXPECT_FALSE(c->positionFromPoint(EventPoint { 51, 0, 0 }, p));
    EXPECT_TRUE(c->positionFromPoint(EventPoint { 52, 0, 0 }, p));
    EXPECT_EQ(p, 52);
    p = 99;
    EXPECT_TRUE(c->positionFromPoint(EventPoint { 140, 0, 0 }, p)) << "clamped onto the far end";
    EXPECT_EQ(p, 100);
    // An end counts only when it is a change; at 100 already, the same point reports nothing new.
    EXPECT_FALSE(c->positionFromPoint(EventPoint { 100, 0, 0 }, p));
    (void)b;
}

TEST_F(LevelControllers, ACentreBarGoesBackToTheMiddleOnRelease)
{
    TracedBargraph& b = bar({ { Bargraph::FunctionToken, "center" }, { Bargraph::RampUpToken, "0" } });
    auto c = controllerOf(b);
    EXPECT_EQ(c->getCurrentPosition(), 0) << "where level 0 puts the bar";
    touch(*c, Event::TouchPress, 90);
    ASSERT_TRUE(resting(*c, 2));
    touch(*c, Event::TouchRelease, 90);
    ASSERT_TRUE(ended(*c));
    const auto sent = traffic.taken();
    ASSERT_FALSE(sent.empty());
    // The final level is the middle of 0 to 255, not a conversion of the position: 49 * 255 / 100
    // would round to 125.
    EXPECT_EQ(sent.back(), "lv 1,5=127");
    EXPECT_EQ(c->getCurrentPosition(), 49);
    EXPECT_EQ(b.getLevel().toInt64(), 127);
}

TEST_F(LevelControllers, ADragMovesTheLevelByTheDistanceAndSendsNoRepeats)
{
    // An increment of 100 on a bar of 100 pixels makes one pixel of drag worth one level.
    TracedBargraph& b = bar({ { Bargraph::FunctionToken, "drag" }, { Bargraph::DragIncrementToken, "100" } });
    b.setLevel(ubyte(50));
    auto c = controllerOf(b);
    touch(*c, Event::TouchPress, 10);
    ASSERT_TRUE(resting(*c, 1));
    touch(*c, Event::TouchMove, 20); // the drag starts here
    touch(*c, Event::TouchMove, 60);
    // The drag counts from 20, so the move to 60 adds 40 to the starting 50. Waiting here lets the
    // run send 90 before the next move changes the target.
    ASSERT_TRUE(eventually([&] { return b.getLevel().toInt64() == 90; }));
    touch(*c, Event::TouchMove, 62);
    ASSERT_TRUE(eventually([&] { return b.getLevel().toInt64() == 92; }));
    touch(*c, Event::TouchRelease, 62);
    ASSERT_TRUE(ended(*c));
    // Here the release adds no closing message, unlike on the ramped bars.
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "lv 1,5=90", "lv 1,5=92" }));
}

TEST_F(LevelControllers, ADragThatChangesNothingSendsNothing)
{
    // With an increment of 0 the 60 pixels dragged are worth no levels, and even the release stays
    // silent.
    TracedBargraph& b = bar({ { Bargraph::FunctionToken, "drag" }, { Bargraph::DragIncrementToken, "0" } });
    auto c = controllerOf(b);
    touch(*c, Event::TouchPress, 10);
    touch(*c, Event::TouchMove, 20);
    touch(*c, Event::TouchMove, 80);
    ASSERT_TRUE(resting(*c, 2));
    touch(*c, Event::TouchRelease, 80);
    ASSERT_TRUE(ended(*c));
    EXPECT_TRUE(traffic.taken().empty());
}

TEST_F(LevelControllers, ATouchOnTheViewReachesTheControllerAndTheMaster)
{
    TracedBargraph& b = bar({ { Bargraph::RampUpToken, "0" } });
    MouseEvent press = event(Event::TouchPress, 60, 10);
    // The touch enters through the view here, where the other tests call the controller directly.
    EXPECT_TRUE(viewOf(b)->handleMouseEvent(&press));
    ASSERT_TRUE(resting(*controllerOf(b), 2));
    MouseEvent release = event(Event::TouchRelease, 60, 10);
    viewOf(b)->handleMouseEvent(&release);
    ASSERT_TRUE(ended(*controllerOf(b)));
    EXPECT_EQ(b.getLevel().toInt64(), 153);
    const auto sent = traffic.taken();
    // Calling back() on an empty vector is undefined, so an empty list has to stop the test first.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "lv 1,5=153");
}

} // namespace
