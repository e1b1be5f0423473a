/*
 * Checks how popups on a page appear, disappear and are dragged, by stepping their effect timer by
 * hand and reading the effect's state, position and opacity in between. Attaching a popup starts
 * its show effect and detaching it the hide effect; with no effect set, both take hold at once. A
 * drag is an effect of its own: moves are gathered, a tick turns the newest into a position, and
 * the place reached is stored with the page. The graphics engine is one object shared by the
 * tests, so effect counts are compared with a value read beforehand.
 */
#include "PageTestSupport.h"
#include "graphics/GfGraphic.h"
#include "graphics/GraphicPanelInterface.h"
#include "support/CategoryLogLines.h"
#include "support/KvTestUtil.h" // tests/kv
#include "ui/views/DrawingLock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace pagetest;

namespace {

class PopupEffects : public PageTest {
protected:
    // Places the popup at x 300 to 499 and y 100 to 219. For a slide, locX is the line it comes
    // out from behind when it moves sideways, and locY when it moves up or down. The time, in
    // tenths of a second with two ticks each, is passed as text because one test uses 4000000000,
    // more than an int can hold.
    Popup* slider(uint32_t kind, uint32_t time, int locX, int locY)
    {
        Popup* popup = makePopup("Slide", 300, 100, 200, 120);
        setNumber(*popup, Page::ShowEffect, static_cast<int>(kind));
        popup->setParameterNoScale(Page::ShowTime, std::to_string(time).c_str(), nullptr);
        setNumber(*popup, Page::ShowLocX, locX);
        setNumber(*popup, Page::ShowLocY, locY);
        return popup;
    }
};

TEST_F(PopupEffects, SlideFromTheLeftIsInPlaceAtTickTen)
{
    Popup* popup = slider(2, 5, 100, 0);
    page->attachPopup(popup, false);
    // Right edge at x = 99, behind the line: nothing drawn yet.
    Popup::Effect e = popup->effect();
    EXPECT_EQ(e.state, static_cast<uint32_t>(Popup::Showing));
    EXPECT_EQ(e.x + 200 - 1, 99);
    EXPECT_TRUE(e.visible.isEmpty() || e.x + e.visible.left >= 100);
    EXPECT_TRUE(viewOf(popup).effect.load());
    EXPECT_TRUE(viewOf(popup).flattened.load());
    EXPECT_FALSE(viewOf(popup).isOnScreen());
    // The way from x = -100 to 300 is 400 pixels, 40 a tick. After tick 1 the popup is at -60 and
    // its right edge at 139, so the strip from 100 to 139 is drawn.
    const int step = (300 + 200 - 100) / 10;
    for (int i = 1; i <= 9; ++i) {
        tick(popup);
        e = popup->effect();
        ASSERT_EQ(e.state, static_cast<uint32_t>(Popup::Showing)) << i;
        EXPECT_EQ(e.x, 100 - 200 + i * step) << i;
        // Only the part right of the line is drawn.
        EXPECT_GE(e.x + e.visible.left, 100) << i;
        EXPECT_EQ(e.x + e.visible.right, e.x + 199) << i;
    }
    tick(popup);
    e = popup->effect();
    EXPECT_EQ(e.state, static_cast<uint32_t>(Popup::Idle));
    EXPECT_EQ(popup->getRect().left, 300);
    EXPECT_TRUE(viewOf(popup).isOnScreen());
    EXPECT_FALSE(viewOf(popup).snapshot.load());
    EXPECT_FALSE(viewOf(popup).effect.load());
}

TEST_F(PopupEffects, SlideLineBeyondTheLeftEdgeIsClampedToIt)
{
    // The line at 450 falls inside the popup's own place, which starts at 300. The visible part is
    // measured from the popup's left edge, so e.x is added to compare it with a screen position.
    Popup* popup = slider(2, 5, 450, 0);
    page->attachPopup(popup, false);
    for (int i = 0; i < 10; ++i) {
        const Popup::Effect e = popup->effect();
        if (!e.visible.isEmpty()) {
            EXPECT_GE(e.x + e.visible.left, 300) << i;
        }
        tick(popup);
    }
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Idle));
}

struct SlideRow {
    const char* name;
    uint32_t kind;
    int locX;
    int locY;
};

class PopupSlides : public PopupEffects, public ::testing::WithParamInterface<SlideRow> { };

// Every kind takes 2T ticks and is never drawn beyond its line.
TEST_P(PopupSlides, TakeTwoTicksPerTenthAndEndInPlace)
{
    Popup* popup = slider(GetParam().kind, 3, GetParam().locX, GetParam().locY);
    page->attachPopup(popup, false);
    for (int i = 1; i < 6; ++i) {
        tick(popup);
        ASSERT_NE(popup->effect().state, static_cast<uint32_t>(Popup::Idle)) << i;
    }
    tick(popup);
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Idle));
    EXPECT_EQ(popup->getRect(), (GfRect { 300, 100, 499, 219 }));
}

// The lines lie outside the popup's place on the side it comes from: 50 is left of 300, 700 right
// of 499, 20 above 100 and 400 below 219. The name becomes part of the test's name, so it has to
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Kinds, PopupSlides,
    ::testing::Values(SlideRow { "Fade", 1, 0, 0 }, SlideRow { "Left", 2, 50, 0 }, SlideRow { "Right", 3, 700, 0 },
        SlideRow { "Top", 4, 0, 20 }, SlideRow { "Bottom", 5, 0, 400 }, SlideRow { "LeftFading", 6, 50, 0 },
        SlideRow { "RightFading", 7, 700, 0 }, SlideRow { "TopFading", 8, 0, 20 },
        SlideRow { "BottomFading", 9, 0, 400 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopupEffects, FadeTakesTwentyTicksWithRisingOpacity)
{
    Popup* popup = slider(1, 10, 0, 0);
    page->attachPopup(popup, false);
    EXPECT_FALSE(viewOf(popup).flattened.load()); // a pure fade draws the state image as it is
    int last = popup->effect().alpha;
    EXPECT_EQ(last, 0);
    for (int i = 1; i < 20; ++i) {
        tick(popup);
        const Popup::Effect e = popup->effect();
        ASSERT_EQ(e.state, static_cast<uint32_t>(Popup::Showing)) << i;
        EXPECT_GT(e.alpha, last) << i;
        EXPECT_EQ(e.x, 300);
        last = e.alpha;
    }
    tick(popup);
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Idle));
}

TEST_F(PopupEffects, HidingMidFadeInFadesOutFromTheOpacityReached)
{
    Popup* popup = slider(1, 10, 0, 0);
    setNumber(*popup, Page::HideEffect, 1);
    setNumber(*popup, Page::HideTime, 10);
    page->attachPopup(popup, false);
    // Eight of the twenty ticks are played, so the hide starts from a partial opacity. It must
    // take at least those eight back but fewer than a whole fade's 20. The limit of 40 keeps a
    // hide that never ends from hanging the test.
    tick(popup, 8);
    const int reached = popup->effect().alpha;
    page->detachPopup(popup, false, false);
    Popup::Effect e = popup->effect();
    EXPECT_EQ(e.state, static_cast<uint32_t>(Popup::Hiding));
    EXPECT_EQ(e.alpha, reached);
    int ticks = 0;
    while (popup->effect().state != Popup::Idle && ticks < 40) {
        tick(popup);
        ++ticks;
    }
    EXPECT_LT(ticks, 20);
    EXPECT_GE(ticks, 8);
    EXPECT_FALSE(page->hasPopup(popup));
}

TEST_F(PopupEffects, ShowingWhileHidingEndsTheHideAndPlaysTheWholeShow)
{
    Popup* popup = slider(1, 5, 0, 0);
    setNumber(*popup, Page::HideEffect, 1);
    setNumber(*popup, Page::HideTime, 5);
    page->attachPopup(popup, false);
    tick(popup, 10);
    page->detachPopup(popup, false, false);
    tick(popup, 3);
    // Unlike a hide, which goes on from the opacity reached, a show that interrupts a hide starts
    // again from 0 and takes its full ten ticks. The page keeps the popup, since the hide no
    // longer reaches the point where it would be removed.
    page->attachPopup(popup, false);
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Showing));
    EXPECT_EQ(popup->effect().alpha, 0);
    EXPECT_TRUE(page->hasPopup(popup));
    tick(popup, 9);
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Showing));
    tick(popup);
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Idle));
}

TEST_F(PopupEffects, TimeZeroEndsAtTheFirstTick)
{
    Popup* popup = slider(2, 0, 100, 0);
    setNumber(*popup, Page::HideEffect, 1);
    setNumber(*popup, Page::HideTime, 0);
    // Even with no time to fill, the effect starts and is ended by the timer, not inside
    // attachPopup(), so the popup counts as Showing until the first tick.
    page->attachPopup(popup, false);
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Showing));
    tick(popup);
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Idle));
    page->detachPopup(popup, false, false);
    tick(popup);
    EXPECT_FALSE(page->hasPopup(popup));
}

TEST_F(PopupEffects, HugeTimeFromTheFileStaysInRange)
{
    // Doubled into ticks this time is 8000000000, past the 4294967295 a 32-bit count can hold, and
    // a wrapped value must not end the show early. After three ticks it still runs, and getRect()
    // gives the popup's final place, not the slide's current x.
    Popup* popup = slider(7, 4000000000u, 700, 0);
    page->attachPopup(popup, false);
    tick(popup, 3);
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Showing));
    EXPECT_FALSE(popup->finishEffect());
    EXPECT_EQ(popup->getRect().left, 300);
}

TEST_F(PopupEffects, ImmediateHideDuringAShowLeavesNoEffectRunning)
{
    Popup* popup = slider(1, 10, 0, 0);
    page->attachPopup(popup, false);
    tick(popup, 3);
    // No hide effect is set, so the detach cuts the show short and finishes at once. The effect
    // timer has to stop with it, or a tick would arrive for a popup that has left the page.
    page->detachPopup(popup, false, false);
    EXPECT_FALSE(page->hasPopup(popup));
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Idle));
    EXPECT_FALSE(popup->isTimerRunning(Popup::c_effectTimerId));
    EXPECT_FALSE(viewOf(popup).isOnScreen());
}

TEST_F(PopupEffects, LeavingThePageEndsEffectsAtOnce)
{
    Popup* popup = slider(2, 5, 100, 0);
    page->attachPopup(popup, false);
    tick(popup, 2);
    page->setCurrent(false);
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Idle));
    EXPECT_TRUE(page->hasPopup(popup));
}

// The graphics engine counts an effect while it runs: its passes tell a
// picture taker whether the screen is still moving.
TEST_F(PopupEffects, EachRunningEffectIsCountedWithTheGraphicsEngine)
{
    GfGraphic* graphic = GfGraphic::getInstance();
    const int before = graphic->effectsRunning();
    Popup* popup = slider(1, 5, 0, 0);
    setNumber(*popup, Page::HideEffect, 1);
    setNumber(*popup, Page::HideTime, 5);
    page->attachPopup(popup, false);
    EXPECT_EQ(graphic->effectsRunning(), before + 1);
    tick(popup, 3);
    // The show turns into a hide: still one effect.
    page->detachPopup(popup, false, false);
    EXPECT_EQ(graphic->effectsRunning(), before + 1);
    tick(popup, 30);
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Idle));
    EXPECT_EQ(graphic->effectsRunning(), before);
    page->attachPopup(popup, false);
    EXPECT_EQ(graphic->effectsRunning(), before + 1);
    page->setCurrent(false);
    EXPECT_EQ(graphic->effectsRunning(), before);
}

// The panel as the drawing engine sees it: what a pass's end asks of it.
// Registered with the drawing engine while it lives.
class MediaRefreshes : public GraphicPanelInterface {
public:
    MediaRefreshes() { GfGraphic::getInstance()->setPanel(this); }
    ~MediaRefreshes() override { GfGraphic::getInstance()->setPanel(nullptr); }
    void updateVideoWindows(bool force) override { windows.push_back(force); }
    void updateMediaFills(bool force) override { fills.push_back(force); }
    std::vector<bool> windows;
    std::vector<bool> fills;
};

// A popup shown or hidden changes what covers the page's video windows and
// streamed fills: the pass that draws it ends by placing them again, and so
// does the one after an effect ends.
TEST_F(PopupEffects, ShowingAndHidingPlaceThePagesMediaAgainAfterThePass)
{
    GfGraphic* graphic = GfGraphic::getInstance();
    MediaRefreshes panel;
    // What earlier tests asked for is served first.
    graphic->updateOnce();
    panel.windows.clear();
    panel.fills.clear();

    Popup* plain = makePopup("Plain", 300, 100, 200, 120);
    page->attachPopup(plain, false);
    graphic->updateOnce();
    EXPECT_EQ(panel.windows, std::vector<bool>({ true }));
    EXPECT_EQ(panel.fills, std::vector<bool>({ true }));
    graphic->updateOnce();
    EXPECT_EQ(panel.windows.size(), 1u) << "a pass nobody asked for placed them";
    page->detachPopup(plain, false, false);
    graphic->updateOnce();
    EXPECT_EQ(panel.windows.size(), 2u);

    Popup* fading = slider(1, 1, 0, 0);
    page->attachPopup(fading, false);
    graphic->updateOnce();
    EXPECT_EQ(panel.windows.size(), 3u);
    // No pass runs during these ticks, which are more than the two the fade needs. The next pass
    // then serves the end of the fade as the fourth placing.
    tick(fading, 30);
    ASSERT_EQ(fading->effect().state, static_cast<uint32_t>(Popup::Idle));
    graphic->updateOnce();
    EXPECT_EQ(panel.windows.size(), 4u) << "the end of the fade placed nothing";
    EXPECT_EQ(panel.fills.size(), 4u);
}

TEST_F(PopupEffects, ReportsFollowTheMode)
{
    Popup* user = makePopup("Lights", 10, 20, 100, 100);
    Popup* system = makePopup("__keypad", 0, 0, 100, 100);
    page->attachPopup(user, false);
    EXPECT_TRUE(master.taken().empty()); // mode 0
    // Mode 1 reports the user's popup and passes over the system one, whose name starts with two
    // underscores; mode 2 reports the system one too. In the strings 10 goes with a show and 30
    // with a hide, followed by the popup's position and name.
    pagePanel.reportMode.store(1);
    page->detachPopup(user, false, false);
    page->attachPopup(system, false);
    page->detachPopup(system, false, false);
    EXPECT_EQ(master.taken(), std::vector<std::string> { "1:1323 30 10,20 Lights" });
    pagePanel.reportMode.store(2);
    page->attachPopup(system, false);
    EXPECT_EQ(master.taken(), std::vector<std::string> { "1:1323 10 0,0 __keypad" });
    auto setup = makePage("__setup");
    setup->setCurrent(true);
    pagePanel.current.store(setup.get());
    setup->attachPopup(user, false);
    EXPECT_TRUE(master.taken().empty());
    pagePanel.current.store(page.get());
}

class PopupDrags : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        popup = makePopup("Drag", 300, 100, 200, 150, "G");
        popup->setDraggable(true);
        page->attachPopup(popup, false);
    }
    // A drag by a 40 x 20 handle at the popup's top-left corner.
    void drag(int fromX, int fromY, int toX, int toY)
    {
        popup->dragStart(EventPoint { fromX, fromY, 3 }, GfRect { 300, 100, 339, 119 });
        // A move is only remembered. The tick places the popup, and effectDrawn() tells it that
        // this place has been drawn, which frees the next step.
        popup->dragMove(EventPoint { toX, toY, 3 });
        tick(popup);
        popup->effectDrawn();
        popup->dragEnd(EventPoint { toX, toY, 3 });
    }

    Popup* popup = nullptr;
};

TEST_F(PopupDrags, MovesThePopupAndStoresThePosition)
{
    const int effects = GfGraphic::getInstance()->effectsRunning();
    // The popup is grabbed 10 pixels in from its corner on both axes, and that offset is kept: the
    // point 360,160 puts it at 350,150.
    popup->dragStart(EventPoint { 310, 110, 3 }, GfRect { 300, 100, 339, 119 });
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Dragging));
    EXPECT_EQ(GfGraphic::getInstance()->effectsRunning(), effects + 1) << "a drag moves the screen too";
    popup->dragMove(EventPoint { 330, 140, 3 });
    popup->dragMove(EventPoint { 360, 160, 3 });
    // Two moves before a tick post a single DragStep, and the tick goes to the newer point.
    EXPECT_EQ(pagePanel.postedTypes, std::vector<Event::EventType> { Event::DragStep });
    tick(popup);
    EXPECT_EQ(popup->effect().x, 350);
    EXPECT_EQ(popup->effect().y, 150);
    // Not drawn yet: the next step waits.
    popup->dragMove(EventPoint { 400, 160, 3 });
    tick(popup);
    EXPECT_EQ(popup->effect().x, 350);
    popup->effectDrawn();
    tick(popup);
    EXPECT_EQ(popup->effect().x, 390);
    // The release point does not decide the place: the popup stays at 390,150, where the last tick
    // put it.
    popup->dragEnd(EventPoint {});
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Idle));
    EXPECT_EQ(GfGraphic::getInstance()->effectsRunning(), effects);
    EXPECT_EQ(popup->getRect().left, 390);
    EXPECT_EQ(popup->getRect().top, 150);
    EXPECT_EQ(page->getStoredPosition(popup).x, 390);
    EXPECT_FALSE(popup->isTimerRunning(Popup::c_effectTimerId));
}

struct ClampRow {
    const char* name;
    int toX;
    int toY;
    int left;
    int top;
};

class PopupDragClamp : public PopupDrags, public ::testing::WithParamInterface<ClampRow> { };

// 20 pixels of the 40 x 20 handle stay on the 800 x 480 screen.
TEST_P(PopupDragClamp, KeepsTwentyPixelsOfTheHandle)
{
    drag(310, 110, GetParam().toX, GetParam().toY);
    EXPECT_EQ(popup->getRect().left, GetParam().left);
    EXPECT_EQ(popup->getRect().top, GetParam().top);
}

// Left: at -20 the 40 wide handle covers -20 to 19, leaving 0 to 19 on screen. Right: at 780 it
// shows 780 to 799. The handle is just 20 high, so vertically all of it stays: the top ranges from
// 0 to 460, where it fills rows 460 to 479.
INSTANTIATE_TEST_SUITE_P(Edges, PopupDragClamp,
    ::testing::Values(ClampRow { "Left", -2000, 110, -20, 100 }, ClampRow { "Right", 5000, 110, 780, 100 },
        ClampRow { "Top", 310, -2000, 300, 0 }, ClampRow { "Bottom", 310, 5000, 300, 460 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopupDrags, GroupMembersShareTheDraggedPosition)
{
    drag(310, 110, 110, 60);
    EXPECT_EQ(popup->getRect().left, 100);
    Popup* other = makePopup("Other", 10, 10, 100, 100, "G");
    other->setDraggable(true);
    // The drag moved the first popup by -200,-50 to 100,50. The newcomer takes that place over its
    // own 10,10 even with ResetPos set, and showing it removes the first one, as both are in group
    // G.
    setNumber(*other, Page::ResetPos, 1);
    page->attachPopup(other, false);
    EXPECT_FALSE(page->hasPopup(popup));
    EXPECT_EQ(other->getRect().left, 100);
    EXPECT_EQ(other->getRect().top, 50);
}

TEST_F(PopupDrags, ResetPosReturnsHomeWithoutAGroupPosition)
{
    Popup* loner = makePopup("Loner", 50, 50, 100, 100);
    loner->setDraggable(true);
    // Outside a group ResetPos does send the popup back: dragged to 150, hidden and shown again,
    // it is at its own 50.
    setNumber(*loner, Page::ResetPos, 1);
    page->attachPopup(loner, false);
    loner->dragStart(EventPoint { 60, 60, 1 }, GfRect { 50, 50, 89, 69 });
    loner->dragMove(EventPoint { 160, 160, 1 });
    tick(loner);
    loner->dragEnd(EventPoint {});
    EXPECT_EQ(loner->getRect().left, 150);
    page->detachPopup(loner, false, false);
    page->attachPopup(loner, false);
    EXPECT_EQ(loner->getRect().left, 50);
}

TEST_F(PopupDrags, DragDuringAnEffectIsIgnored)
{
    setNumber(*popup, Page::HideEffect, 1);
    setNumber(*popup, Page::HideTime, 5);
    page->detachPopup(popup, false, false);
    // The hide is already running, so the start is ignored, and the move and release that follow
    // must neither post a step nor stop the hide.
    popup->dragStart(EventPoint { 310, 110, 3 }, GfRect { 300, 100, 339, 119 });
    popup->dragMove(EventPoint { 400, 200, 3 });
    popup->dragEnd(EventPoint {});
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Hiding));
    EXPECT_TRUE(pagePanel.postedTypes.empty());
}

TEST_F(PopupDrags, LateSnapshotLeavesNoTimerRunning)
{
    // A view that still needs its snapshot holds the drag back behind a wait timer. The release
    // comes during that wait, so the late expiry must not start the effect timer for a drag that
    // is over.
    viewOf(popup).needSnapshot = true;
    popup->dragStart(EventPoint { 310, 110, 3 }, GfRect { 300, 100, 339, 119 });
    EXPECT_TRUE(popup->isTimerRunning(Popup::c_snapshotTimerId));
    EXPECT_FALSE(viewOf(popup).snapshot.load());
    popup->dragEnd(EventPoint {});
    popup->timerDone(Popup::c_snapshotTimerId); // the 750 ms wait runs out after the release
    EXPECT_FALSE(popup->isTimerRunning(Popup::c_effectTimerId));
    EXPECT_FALSE(popup->isTimerRunning(Popup::c_snapshotTimerId));
}

TEST_F(PopupDrags, SnapshotInTimeResumesTheDrag)
{
    viewOf(popup).needSnapshot = true;
    popup->dragStart(EventPoint { 310, 110, 3 }, GfRect { 300, 100, 339, 119 });
    // Here the snapshot arrives before the wait ends: the held start carries on, and moving the
    // point from 310 to 320 takes the popup from 300 to 310.
    popup->resumeDragStart(true);
    EXPECT_TRUE(viewOf(popup).snapshot.load());
    EXPECT_TRUE(popup->isTimerRunning(Popup::c_effectTimerId));
    popup->dragMove(EventPoint { 320, 110, 3 });
    tick(popup);
    popup->dragEnd(EventPoint {});
    EXPECT_EQ(popup->getRect().left, 310);
}

TEST_F(PopupDrags, HidingDuringADragEndsItWherePlaced)
{
    popup->dragStart(EventPoint { 310, 110, 3 }, GfRect { 300, 100, 339, 119 });
    popup->dragMove(EventPoint { 330, 110, 3 });
    tick(popup);
    // Detaching ends the drag itself, without a release: the place reached, 330 - 10 = 320, is
    // kept and stored.
    page->detachPopup(popup, false, false);
    EXPECT_FALSE(page->hasPopup(popup));
    EXPECT_EQ(popup->getRect().left, 320);
    EXPECT_EQ(page->getStoredPosition(popup).x, 320);
}

TEST_F(PopupDrags, HidingDuringADragReportsTheDragThenTheHide)
{
    pagePanel.reportMode.store(1);
    popup->dragStart(EventPoint { 310, 110, 3 }, GfRect { 300, 100, 339, 119 });
    popup->dragMove(EventPoint { 330, 110, 3 });
    tick(popup);
    page->detachPopup(popup, false, false);
    EXPECT_EQ(master.taken(), (std::vector<std::string> { "1:1323 20 320,100 Drag", "1:1323 30 320,100 Drag" }));
}

// The drawing thread changes the effect under the drawing lock: a drag start
// reads it only once it holds that lock.
TEST_F(PopupDrags, StartReadsTheEffectUnderTheDrawingLock)
{
    CategoryLogLines lines("debug");
    // Declared outside the block because the join has to come after the lock is released: joining
    // inside would wait for a thread that itself waits for the lock.
    std::thread starter;
    {
        DrawingLock drawing;
        starter = std::thread([&] { popup->dragStart(EventPoint { 310, 110, 3 }, GfRect { 300, 100, 339, 119 }); });
        // Once the start waits for the lock, whatever it did before is done.
        EXPECT_TRUE(eventually([] { return GfGraphic::getInstance()->paintMutexWaiters() == 1; }))
            << "the drag start never waited for the drawing lock";
        EXPECT_FALSE(lines.contains("Popup::dragStart this=")) << "read while the drawing lock was held elsewhere";
    }
    starter.join();
    EXPECT_TRUE(lines.contains("Popup::dragStart this="));
    popup->dragEnd(EventPoint {});
}

} // namespace
