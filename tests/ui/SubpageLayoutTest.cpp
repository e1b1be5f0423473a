// The layout thread's numbers on a driven clock: the measured row and its
// anchoring, the placement of every subpage, scrolling limited at the ends,
// the throw of a flick, the eased animation, long presses, reorder drags,
// and the ticks that stop while nothing moves.
#include "SubpageTestSupport.h"

#include "event/CommandData.h"
#include "support/LineCollector.h"
#include "support/StartedThreadLine.h"
#include "ui/subpages/SubpageLayoutMsg.h"

using namespace subpagetest;

namespace {

using T = SubpageViewerButton::ViewerToken;

class SubpageLayout : public SubpageTest {
protected:
    // The viewer of the examples: 500 x 200 at (100, 50), subpages of
    // 200 x 100 with a gap of 10 percent.
    SubpageViewerButton& rowOfFive(const std::string& anchor, bool wrap = false)
    {
        addSet(1, 5, 200, 100);
        return addViewer(100, 50, 500, 200,
            { { T::SetToken, "1" }, { T::SpacingToken, "10" }, { T::AnchorToken, anchor },
                { T::WrapToken, wrap ? "1" : "0" } });
    }
    void drag(SubpageViewerButton& viewer, int fromX, int toX, int steps, uint64_t stepUs, int y = 120)
    {
        touch(viewer, Event::TouchPress, fromX, y);
        for (int i = 1; i <= steps; ++i) {
            now += stepUs;
            touch(viewer, Event::TouchMove, fromX + (toX - fromX) * i / steps, y);
            thread->tick();
        }
        touch(viewer, Event::TouchRelease, toX, y);
    }
    void settle(int maxTicks = 200)
    {
        for (int i = 0; i < maxTicks && thread->needsTick(); ++i)
            ticks(1);
    }
};

TEST_F(SubpageLayout, MeasuresTheRowOfTheExample)
{
    SubpageViewerButton& viewer = rowOfFive("L/T");
    const auto d = record(viewer);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->laidOut);
    EXPECT_EQ(d->gap, 20);
    EXPECT_EQ(d->pitch, 220);
    EXPECT_EQ(d->fitCount, 2);
    EXPECT_TRUE(d->overflow);
    EXPECT_EQ(d->contentLength, 1080);
    EXPECT_EQ(d->edgeMargin, 20);
    EXPECT_EQ(d->currentIndex, 0);
    // Along the row from the left edge, centred across it.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(leftOf("s" + std::to_string(i)), 100 + 220 * i) << i;
        EXPECT_EQ(topOf("s" + std::to_string(i)), 100) << i;
    }
    EXPECT_EQ(viewer.getGroup()->getOnScreenCount(), 3u);
}

struct AnchorRow {
    const char* name;
    const char* anchor;
    int count;
    int index;
    int firstLeft;
};

class SubpageAnchor : public SubpageLayout, public ::testing::WithParamInterface<AnchorRow> { };

TEST_P(SubpageAnchor, AnchorsTheCurrentSubpage)
{
    const AnchorRow& row = GetParam();
    addSet(1, row.count, 200, 100);
    SubpageViewerButton& viewer = addViewer(
        100, 50, 500, 200, { { T::SetToken, "1" }, { T::SpacingToken, "10" }, { T::AnchorToken, row.anchor } });
    const auto d = record(viewer);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->currentIndex, row.index);
    EXPECT_EQ(leftOf("s0"), row.firstLeft);
}

INSTANTIATE_TEST_SUITE_P(Anchors, SubpageAnchor,
    ::testing::Values(AnchorRow { "LeftOfFive", "L/T", 5, 0, 100 },
        // (500 - 200) / 2 = 150 from the left for index 1 of four.
        AnchorRow { "CentreOfFourRoundsDown", "CEN", 4, 1, 100 + 150 - 220 },
        AnchorRow { "CentreOfFive", "cen", 5, 2, 100 + 150 - 440 },
        // Index 4 at 500 - 200 = 300.
        AnchorRow { "RightOfFive", "R/B", 5, 4, 100 + 300 - 4 * 220 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SubpageLayout, ScrollingStopsATenthOfASubpagePastTheEnds)
{
    SubpageViewerButton& viewer = rowOfFive("L/T");
    touch(viewer, Event::TouchPress, 400, 120);
    touch(viewer, Event::TouchMove, 1000, 120);
    auto d = record(viewer);
    // The leading edge may come to 500 - 20 from the left at most.
    EXPECT_EQ(d->offsetX, 480);
    touch(viewer, Event::TouchMove, -2000, 120);
    d = record(viewer);
    // The last subpage's right edge stays 20 pixels inside.
    EXPECT_EQ(d->offsetX, 20 - 4 * 220 - 200);
    ticks(1);
    EXPECT_EQ(leftOf("s4") + 199, 100 + 19);
}

struct FlickRow {
    const char* name;
    std::vector<SubpageLayoutSample> samples;
    uint32_t expected;
};

class SubpageFlick : public ::testing::TestWithParam<FlickRow> { };

TEST_P(SubpageFlick, ThrowOfTheDrag)
{
    SubpageLayoutData d;
    d.direction = 0;
    d.samples = GetParam().samples;
    EXPECT_EQ(SubpageLayoutThread::computeFlick(d), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Throws, SubpageFlick,
    ::testing::Values(FlickRow { "FifteenPixelsIsNoThrow", { { 100, 0, 0 }, { 85, 0, 50000 } }, 0 },
        // 1500 pixels a second over 300 pixels: 1500 x 300 / 200.
        FlickRow { "FastDrag", { { 400, 0, 0 }, { 250, 0, 100000 }, { 100, 0, 200000 } }, 2250 },
        FlickRow { "QuickerThanATenthOfASecondIsNoThrow", { { 400, 0, 0 }, { 100, 0, 90000 } }, 0 },
        FlickRow { "SlowDragIsNoThrow", { { 0, 0, 0 }, { 300, 0, 2000000 } }, 0 },
        // Only the last leg after the reversal counts: 200 pixels in 0.2 s.
        FlickRow { "ReversalCountsTheLastLeg",
            { { 0, 0, 0 }, { 100, 0, 100000 }, { 200, 0, 200000 }, { 100, 0, 300000 }, { 0, 0, 400000 } }, 1000 },
        // A pause of more than 0.1 s starts the throw after it: 195 pixels in
        // 0.2 s.
        FlickRow { "PauseStartsAfresh",
            { { 0, 0, 0 }, { 300, 0, 100000 }, { 305, 0, 900000 }, { 400, 0, 1000000 }, { 500, 0, 1100000 } }, 950 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubpageLayoutStart, TheThreadIsStartedByNameAndEndsWithItsOwner)
{
    Logger::Instance()->Enable("page");
    LineCollector lines;
    {
        SubpageLayoutThread thread([] { return uint64_t(0); }, [](const GfRect&) {}, true);
        EXPECT_EQ(startedThreadsName(lines.lines(), "SubpageLayoutThread"), "SubpageLayoutTh");
    }
}

TEST(SubpageEasing, OneHundredPixelsEndAtAboutHalfTheDuration)
{
    EXPECT_LT(SubpageLayoutThread::easeOut(0.51f, 0.05f), 0.999969f);
    EXPECT_GE(SubpageLayoutThread::easeOut(0.52f, 0.05f), 0.999969f);
    EXPECT_EQ(SubpageLayoutThread::easeOut(0.3f, 0.0f), 1.0f);
}

TEST_F(SubpageLayout, AShowOfAShownSubpageAnimatesToItOnTheClock)
{
    // Subpages of 80 with 25 percent: a pitch of 100.
    addSet(1, 3, 80, 100);
    SubpageViewerButton& viewer
        = addViewer(100, 50, 500, 200, { { T::SetToken, "1" }, { T::SpacingToken, "25" }, { T::AnchorToken, "L/T" } });
    ASSERT_EQ(record(viewer)->pitch, 100);
    CommandData data;
    data.id = 96;
    auto& r = data.record<CmdSubpageRecord>();
    std::memset(&r, 0, sizeof(r));
    std::strcpy(r.name, "s1");
    r.position = 65535;
    r.time = 65535;
    viewer.executeCommand(data);
    const uint64_t start = now.load();
    thread->process();
    auto d = record(viewer);
    EXPECT_EQ(d->state, SubpageLayoutData::Animating);
    EXPECT_EQ(d->currentIndex, 1);
    EXPECT_EQ(d->offsetX, 100);
    EXPECT_FLOAT_EQ(d->timeConstant, 0.05f);
    // A tenth of the 2 s: 1 - exp(-2) of the way, rounded toward the end.
    now = start + 200000;
    thread->tick();
    d = record(viewer);
    EXPECT_EQ(d->state, SubpageLayoutData::Animating);
    EXPECT_EQ(d->offsetX, 13);
    EXPECT_EQ(leftOf("s1"), 113);
    // Half of it: there, but the end is reported only at 0.52.
    now = start + 1000000;
    thread->tick();
    d = record(viewer);
    EXPECT_EQ(d->state, SubpageLayoutData::Animating);
    EXPECT_EQ(d->offsetX, 0);
    now = start + 1040000;
    thread->tick();
    d = record(viewer);
    EXPECT_EQ(d->state, SubpageLayoutData::Idle);
    EXPECT_EQ(d->offsetX, 0);
    EXPECT_EQ(leftOf("s1"), 100);
    EXPECT_EQ(leftOf("s0"), 0);
}

TEST_F(SubpageLayout, AFlickMovesByWholeSubpagesAndComesToRest)
{
    SubpageViewerButton& viewer = rowOfFive("L/T");
    // 300 pixels to the left in 0.2 s: a throw of 2250 pixels, limited so
    // that the row does not end inside the view (index 5 - 2 = 3).
    drag(viewer, 450, 150, 2, 100000);
    auto d = record(viewer);
    EXPECT_EQ(d->state, SubpageLayoutData::Animating);
    EXPECT_EQ(d->currentIndex, 3);
    settle();
    d = record(viewer);
    EXPECT_EQ(d->state, SubpageLayoutData::Idle);
    EXPECT_EQ(d->offsetX, 0);
    EXPECT_EQ(leftOf("s3"), 100);
    EXPECT_FALSE(thread->needsTick());
}

TEST_F(SubpageLayout, AShortDragSnapsToTheNearestSubpage)
{
    SubpageViewerButton& viewer = rowOfFive("L/T");
    // Slowly: no throw.
    drag(viewer, 400, 270, 4, 325000);
    auto d = record(viewer);
    // 130 pixels to the left: subpage 1 is 90 pixels from its place.
    EXPECT_EQ(d->currentIndex, 1);
    settle();
    EXPECT_EQ(leftOf("s1"), 100);
}

TEST_F(SubpageLayout, WrapWithoutOverflowDoesNotWrap)
{
    addSet(1, 2, 200, 100);
    SubpageViewerButton& viewer = addViewer(100, 50, 500, 200,
        { { T::SetToken, "1" }, { T::SpacingToken, "10" }, { T::AnchorToken, "L/T" }, { T::WrapToken, "1" } });
    auto d = record(viewer);
    EXPECT_TRUE(d->wrap);
    EXPECT_FALSE(d->overflow);
    EXPECT_FALSE(d->effectiveWrap());
    touch(viewer, Event::TouchPress, 300, 120);
    touch(viewer, Event::TouchMove, 1300, 120);
    EXPECT_EQ(record(viewer)->offsetX, 480);
}

TEST_F(SubpageLayout, WrapPlacesTheRowRoundAndEndsItsWalks)
{
    SubpageViewerButton& viewer = rowOfFive("L/T", true);
    EXPECT_TRUE(record(viewer)->effectiveWrap());
    // A drag to the right shows the last subpages before the first.
    touch(viewer, Event::TouchPress, 200, 120);
    touch(viewer, Event::TouchMove, 420, 120);
    ticks(1);
    EXPECT_EQ(leftOf("s0"), 320);
    EXPECT_EQ(leftOf("s4"), 100);
    EXPECT_TRUE(viewer.getGroup()->currentOrder()[4].offScreen == false);
    // Far beyond the row: the walks stop after one round and nothing hangs.
    touch(viewer, Event::TouchMove, 420 + 4780, 120);
    ticks(1);
    EXPECT_LE(viewer.getGroup()->getOnScreenCount(), 3u);
}

TEST_F(SubpageLayout, VerticalGridStacksEverySubpageAndIgnoresFingers)
{
    addSet(1, 3, 200, 100);
    SubpageViewerButton& viewer = addViewer(
        100, 50, 500, 200, { { T::SetToken, "1" }, { T::DirectionToken, "VGRID" }, { T::AnchorToken, "L/T" } });
    EXPECT_EQ(record(viewer)->pitch, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(leftOf("s" + std::to_string(i)), 100) << i;
    drag(viewer, 300, 100, 4, 50000, 100);
    settle();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(leftOf("s" + std::to_string(i)), 100) << i;
        EXPECT_EQ(topOf("s" + std::to_string(i)), 50) << i;
    }
}

TEST_F(SubpageLayout, VerticalRowScrollsOnY)
{
    addSet(1, 4, 200, 100);
    SubpageViewerButton& viewer = addViewer(
        100, 50, 300, 250, { { T::SetToken, "1" }, { T::DirectionToken, "vert" }, { T::AnchorToken, "L/T" } });
    EXPECT_EQ(record(viewer)->pitch, 100);
    EXPECT_EQ(leftOf("s1"), 150);
    EXPECT_EQ(topOf("s1"), 150);
    touch(viewer, Event::TouchPress, 200, 200);
    touch(viewer, Event::TouchMove, 200, 150);
    ticks(1);
    EXPECT_EQ(topOf("s1"), 100);
}

struct LongPressRow {
    const char* name;
    uint32_t time;
    int ticks;
};

class SubpageLongPress : public SubpageLayout, public ::testing::WithParamInterface<LongPressRow> { };

TEST_P(SubpageLongPress, ReorderTimeInSlowTicks)
{
    addSet(1, 3, 100, 100);
    SubpageViewerButton& viewer = addViewer(100, 50, 500, 200, { { T::SetToken, "1" } });
    const uint32_t time = GetParam().time;
    thread->post(&viewer, SubpageLayoutThread::ReorderOn, &time, sizeof(time));
    thread->process();
    EXPECT_EQ(record(viewer)->longPressTicks, GetParam().ticks);
    EXPECT_TRUE(record(viewer)->reorderEnabled);
}

INSTANTIATE_TEST_SUITE_P(Times, SubpageLongPress,
    ::testing::Values(LongPressRow { "ZeroIsOneTick", 0, 1 }, LongPressRow { "OneIsNone", 1, 0 },
        LongPressRow { "TwoIsNone", 2, 0 }, LongPressRow { "ThreeIsOne", 3, 1 },
        LongPressRow { "AbsentIsSeven", 65535, 7 }, LongPressRow { "TwoSecondsIsEight", 20, 8 }),
    [](const auto& info) { return std::string(info.param.name); });

class SubpageReorder : public SubpageLayout {
protected:
    // Three subpages of 80 at a pitch of 100, reorderable; a long press on
    // the middle one picks it up.
    SubpageViewerButton& pickUpMiddle()
    {
        addSet(1, 3, 80, 100);
        SubpageViewerButton& viewer = addViewer(100, 50, 500, 200,
            { { T::SetToken, "1" }, { T::SpacingToken, "25" }, { T::AnchorToken, "L/T" }, { T::ReorderToken, "1" } });
        touch(viewer, Event::TouchPress, 240, 120);
        for (int i = 0; i < 7; ++i) {
            EXPECT_TRUE(thread->needsSlowTick());
            thread->slowTick();
        }
        EXPECT_EQ(record(viewer)->state, SubpageLayoutData::ReorderDrag);
        return viewer;
    }
};

TEST_F(SubpageReorder, SixtyPixelsBackOverANeighbourTakesItsPlace)
{
    SubpageViewerButton& viewer = pickUpMiddle();
    EXPECT_EQ(record(viewer)->currentIndex, 1);
    // While it is dragged the subpage is drawn from its picture.
    EXPECT_TRUE(viewer.getGroup()->getSubpageView(1, false)->hasImage());
    // The finger moves 30 pixels; the others move against it.
    touch(viewer, Event::TouchMove, 210, 120);
    ticks(1);
    auto d = record(viewer);
    EXPECT_EQ(d->offsetX - d->reorderOriginX, -60);
    EXPECT_EQ(d->insertionIndex, 0);
    // The dragged one followed the finger; s0 has given way by 60 from its
    // slot, which moved 30 against the finger; s2 has not moved in its slot.
    EXPECT_EQ(leftOf("s1"), 200 - 30);
    EXPECT_EQ(leftOf("s0"), 100 + 30 + 60);
    EXPECT_EQ(leftOf("s2"), 300 + 30);
    touch(viewer, Event::TouchRelease, 210, 120);
    EXPECT_EQ(viewer.getGroup()->currentIds(), (std::vector<uint32_t> { 2, 1, 3 }));
    EXPECT_FALSE(viewer.getGroup()->getSubpageView(0, false)->hasImage());
}

TEST_F(SubpageReorder, FiftyPixelsStaysWhereItWas)
{
    SubpageViewerButton& viewer = pickUpMiddle();
    touch(viewer, Event::TouchMove, 215, 120);
    ticks(1);
    EXPECT_EQ(record(viewer)->insertionIndex, 1);
    touch(viewer, Event::TouchRelease, 215, 120);
    EXPECT_EQ(viewer.getGroup()->currentIds(), (std::vector<uint32_t> { 1, 2, 3 }));
    settle();
    EXPECT_EQ(leftOf("s1"), 200);
}

TEST_F(SubpageReorder, AMovedPressStartsNoLongPress)
{
    addSet(1, 3, 80, 100);
    SubpageViewerButton& viewer = addViewer(100, 50, 500, 200,
        { { T::SetToken, "1" }, { T::SpacingToken, "25" }, { T::AnchorToken, "L/T" }, { T::ReorderToken, "1" } });
    touch(viewer, Event::TouchPress, 240, 120);
    thread->slowTick();
    touch(viewer, Event::TouchMove, 230, 120);
    EXPECT_FALSE(thread->needsSlowTick());
    for (int i = 0; i < 8; ++i)
        thread->slowTick();
    EXPECT_NE(record(viewer)->state, SubpageLayoutData::ReorderDrag);
}

TEST_F(SubpageReorder, ASecondFingerOnAnotherSubpageStartsATwoFingerReorder)
{
    addSet(1, 3, 80, 100);
    SubpageViewerButton& viewer = addViewer(100, 50, 500, 200,
        { { T::SetToken, "1" }, { T::SpacingToken, "25" }, { T::AnchorToken, "L/T" }, { T::ReorderToken, "1" } });
    touch(viewer, Event::TouchPress, 140, 120, 0);
    // Too soon after the first finger: not a second finger of a reorder.
    now += 50000;
    touch(viewer, Event::TouchPress, 340, 120, 1);
    EXPECT_EQ(record(viewer)->state, SubpageLayoutData::Idle);
    touch(viewer, Event::TouchRelease, 340, 120, 1);
    now += 100000;
    touch(viewer, Event::TouchPress, 340, 120, 1);
    auto d = record(viewer);
    EXPECT_EQ(d->state, SubpageLayoutData::ReorderDrag);
    EXPECT_TRUE(d->twoFingerReorder);
    EXPECT_EQ(d->secondaryTouch, 1);
    // The first finger carries s0 past the middle of s1's slot.
    touch(viewer, Event::TouchMove, 290, 120, 0);
    ticks(1);
    EXPECT_EQ(record(viewer)->insertionIndex, 1);
    EXPECT_EQ(leftOf("s0"), 250);
    EXPECT_EQ(leftOf("s1"), 100);
    // The reorder ends with the second finger once the first has lifted.
    touch(viewer, Event::TouchRelease, 290, 120, 0);
    EXPECT_EQ(record(viewer)->state, SubpageLayoutData::ReorderDrag);
    touch(viewer, Event::TouchRelease, 340, 120, 1);
    EXPECT_EQ(viewer.getGroup()->currentIds(), (std::vector<uint32_t> { 2, 1, 3 }));
    settle();
    EXPECT_EQ(leftOf("s1"), 100);
    EXPECT_EQ(leftOf("s0"), 200);
}

TEST_F(SubpageReorder, AcrossTheSeamOfAWrappedRow)
{
    addSet(1, 5, 80, 100);
    SubpageViewerButton& viewer = addViewer(100, 50, 300, 200,
        { { T::SetToken, "1" }, { T::SpacingToken, "25" }, { T::AnchorToken, "L/T" }, { T::ReorderToken, "1" },
            { T::WrapToken, "1" } });
    ASSERT_TRUE(record(viewer)->effectiveWrap());
    // s4 shows left of s0 once the row is pulled right by a subpage.
    touch(viewer, Event::TouchPress, 150, 120);
    touch(viewer, Event::TouchMove, 250, 120);
    ticks(1);
    touch(viewer, Event::TouchRelease, 250, 120);
    settle();
    ASSERT_EQ(leftOf("s4"), 100);
    ASSERT_EQ(leftOf("s0"), 200);
    // A long press on s0 picks it up where it is drawn.
    touch(viewer, Event::TouchPress, 240, 120);
    for (int i = 0; i < 7; ++i)
        thread->slowTick();
    ASSERT_EQ(record(viewer)->state, SubpageLayoutData::ReorderDrag);
    ticks(1);
    EXPECT_EQ(leftOf("s0"), 200);
    EXPECT_EQ(leftOf("s4"), 100);
    // Carried 60 pixels back over s4: it lands between s3 and s4.
    touch(viewer, Event::TouchMove, 210, 120);
    ticks(1);
    EXPECT_EQ(leftOf("s0"), 170);
    touch(viewer, Event::TouchRelease, 210, 120);
    EXPECT_EQ(viewer.getGroup()->currentIds(), (std::vector<uint32_t> { 2, 3, 4, 1, 5 }));
}

TEST_F(SubpageLayout, TicksRunOnlyWhileSomethingMoves)
{
    SubpageViewerButton& viewer = rowOfFive("L/T");
    // Coming on screen shows the scroll bar's fade request; once it is
    // done the thread rests.
    settle();
    EXPECT_FALSE(thread->needsTick());
    EXPECT_FALSE(thread->needsSlowTick());
    const uint64_t before = thread->wakeups();
    touch(viewer, Event::TouchPress, 400, 120);
    EXPECT_TRUE(thread->needsTick());
    touch(viewer, Event::TouchMove, 300, 120);
    touch(viewer, Event::TouchRelease, 300, 120);
    settle();
    EXPECT_FALSE(thread->needsTick());
    EXPECT_GT(thread->wakeups(), before);
    // Off screen: nothing animates however the row stands.
    static_cast<View*>(dynamic_cast<SubpageViewerButtonView*>(viewer.getView()))->setOnScreen(false);
    thread->process();
    EXPECT_FALSE(thread->needsTick());
    EXPECT_FALSE(record(viewer)->active);
}

TEST_F(SubpageLayout, ATickInvalidatesOneMergedRectangle)
{
    addSet(1, 3, 200, 100);
    addSet(2, 3, 200, 100, 4, "t");
    SubpageViewerButton& first = addViewer(0, 0, 300, 120, { { T::SetToken, "1" }, { T::AnchorToken, "L/T" } });
    SubpageViewerButton& second = addViewer(0, 200, 300, 120, { { T::SetToken, "2" }, { T::AnchorToken, "L/T" } });
    touch(first, Event::TouchPress, 100, 50);
    touch(first, Event::TouchMove, 50, 50);
    touch(second, Event::TouchPress, 100, 250);
    touch(second, Event::TouchMove, 50, 250);
    invalidated.clear();
    now += 33000;
    thread->tick();
    ASSERT_EQ(invalidated.size(), 1u);
    EXPECT_EQ(invalidated[0], (GfRect { 0, 0, 299, 319 }));
}

// A viewer whose page comes back places its subpages again on the layout
// thread: what that message moves is drawn, with no tick to follow it.
TEST_F(SubpageLayout, AViewerShownAgainIsDrawnAfterItsMessagesWithoutATick)
{
    addSet(1, 3, 200, 100);
    SubpageViewerButton& viewer = addViewer(0, 0, 300, 120, { { T::SetToken, "1" }, { T::AnchorToken, "L/T" } });
    viewer.onScreenChanged(false);
    thread->process();
    invalidated.clear();
    viewer.onScreenChanged(true);
    thread->process();
    ASSERT_FALSE(invalidated.empty()) << "the subpages placed again were never drawn";
    GfRect drawn = invalidated[0];
    for (const GfRect& rect : invalidated)
        drawn = drawn.united(rect);
    EXPECT_LE(drawn.left, 0);
    EXPECT_LE(drawn.top, 0);
    EXPECT_GE(drawn.right, 299);
    EXPECT_GE(drawn.bottom, 99);
}

TEST_F(SubpageLayout, ABackwardClockMovesTheAnimationStartBack)
{
    SubpageViewerButton& viewer = rowOfFive("L/T");
    drag(viewer, 450, 150, 2, 100000);
    ticks(2);
    const auto before = record(viewer);
    now -= 500000;
    thread->tick();
    const auto after = record(viewer);
    EXPECT_EQ(after->state, SubpageLayoutData::Animating);
    EXPECT_EQ(after->animationStart, before->animationStart - (500000 + 0));
}

} // namespace
