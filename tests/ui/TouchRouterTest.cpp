/*
 * Feeds touch events to a TouchRouter by hand and checks what it tells its host, and in which
 * order. The recording host answers the hit test, keeps a flag for the hit-delay timer of each
 * slot and logs each delivery as a line such as "button press". No clock runs: a test ends a delay
 * itself through hitDelayOver. The x of a point picks the view, and with it whether a press is
 * held back or delivered at once.
 */
#include "ui/panel/TouchRouter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Views are opaque to the router: distinct addresses with names.
int g_viewStorage[3];
// These pointers may only be compared. No View lives in the ints behind them, so a call through
// one would be undefined.
View* const c_button = reinterpret_cast<View*>(&g_viewStorage[0]);
View* const c_page = reinterpret_cast<View*>(&g_viewStorage[1]);
View* const c_viewer = reinterpret_cast<View*>(&g_viewStorage[2]);

// Whatever is neither button nor page is named viewer, a null pointer included.
std::string nameOf(View* view)
{
    return view == c_button ? "button" : view == c_page ? "page" : "viewer";
}

std::string typeOf(const MouseEvent& event)
{
    switch (event.getType()) {
    case Event::TouchPress:
        return "press";
    case Event::TouchRelease:
        return "release";
    case Event::TouchMove:
        return "move";
    case Event::MouseEnter:
        return "enter";
    case Event::MouseLeave:
        return "leave";
    default:
        return "other";
    }
}

class RecordingRouterHost : public TouchRouterHost {
public:
    bool displayInactive() override { return inactive; }
    // Ends the inactive state as a waking display would, so that the touch after the first one is
    // routed normally.
    void noteUserActivity() override
    {
        ++activity;
        inactive = false;
    }
    // Only x counts: 99 still gives buttonHit, 100 gives the page. Tests change buttonHit to put
    // another kind of view in the button's place.
    Hit hitTest(const EventPoint& point) override { return point.x < 100 ? buttonHit : Hit { c_page, c_page, false }; }
    void deliver(View* target, const MouseEvent& event) override
    {
        log.push_back(nameOf(target) + " " + typeOf(event));
    }
    void userActivity(View* container, const MouseEvent& event) override
    {
        log.push_back(nameOf(container) + " activity " + typeOf(event));
    }
    void startHitDelay(int slot) override { timers[slot] = true; }
    void stopHitDelay(int slot) override { timers[slot] = false; }
    // Reads and clears the request in one step, so one request cannot put the display to sleep
    // twice.
    bool takeSleepPending() override { return std::exchange(sleepPending, false); }
    void displaySleep() override { ++sleeps; }
    void feedGesture(const MouseEvent&) override { ++gestureFeeds; }
    void abortGesture(int touchId) override { aborted.push_back(touchId); }

    bool inactive = false;
    bool sleepPending = false;
    int activity = 0;
    int sleeps = 0;
    int gestureFeeds = 0;
    std::vector<int> aborted;
    Hit buttonHit { c_button, c_page, false };
    Strings log;
    // Reading a slot that was never started gives false, the same as a stopped one.
    std::map<int, bool> timers;
};

MouseEvent touch(Event::EventType type, int x, int y, int id = 0)
{
    return MouseEvent(type, EventPoint { x, y, id }, type == Event::TouchRelease ? 0u : 1u);
}

class TouchRouterTest : public ::testing::Test {
protected:
    RecordingRouterHost host;
    // Declared after the host it refers to, so the host is built before the router and outlives
    // it.
    TouchRouter router { host };
};

TEST_F(TouchRouterTest, ATapWithinTheHitDelayDeliversPressThenRelease)
{
    router.press(touch(Event::TouchPress, 10, 10));
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(host.timers[0]);
    // The release comes before the delay is over, so the router first hands on the press it held
    // and then the release; the button never sees a release without its press.
    router.release(touch(Event::TouchRelease, 10, 10));
    EXPECT_FALSE(host.timers[0]);
    EXPECT_EQ(host.log, (Strings { "button press", "page activity press", "button release", "page activity release" }));
}

TEST_F(TouchRouterTest, AFingerHeldStillGetsThePressWhenTheDelayIsOver)
{
    router.press(touch(Event::TouchPress, 10, 10));
    router.hitDelayOver(0);
    EXPECT_EQ(host.log, (Strings { "button press", "page activity press" }));
    // Once the press is delivered, moves go straight to the button, even one of 2 pixels.
    router.move(touch(Event::TouchMove, 12, 10));
    EXPECT_EQ(host.log.back(), "button move");
}

TEST_F(TouchRouterTest, ADragOfSixtyPixelsNeverPressesTheButton)
{
    router.press(touch(Event::TouchPress, 10, 10));
    router.move(touch(Event::TouchMove, 69, 10)); // 59 pixels: still held
    EXPECT_TRUE(host.timers[0]);
    // 70 - 10 = 60 pixels reaches the limit: the delay is stopped and the held press is dropped.
    router.move(touch(Event::TouchMove, 70, 10));
    EXPECT_FALSE(host.timers[0]);
    // Neither a late timer nor the release may bring the dropped press back.
    router.hitDelayOver(0);
    router.release(touch(Event::TouchRelease, 70, 10));
    EXPECT_TRUE(host.log.empty());
}

// A bar takes its touch for itself: its press asks for the gesture abort of
// that touch, whose event (handled after the press) delivers a press held
// back in a popup, so that a fast drag moves the bar instead of cancelling.
TEST_F(TouchRouterTest, ABarTakingTheTouchAbortsItsGestureAndAFastDragReachesIt)
{
    host.buttonHit.takesTouch = true;
    router.press(touch(Event::TouchPress, 10, 10, 3));
    EXPECT_EQ(host.aborted, std::vector<int> { 3 });
    // The test plays the abort event here, since the host only records the request.
    router.deliverHeldNow(3);
    // 70 pixels is beyond the drag limit, but the press is no longer held, so this arrives as a
    // plain move.
    router.move(touch(Event::TouchMove, 80, 10, 3));
    EXPECT_EQ(host.log, (Strings { "button press", "page activity press", "button move" }));

    host.buttonHit.takesTouch = false;
    router.release(touch(Event::TouchRelease, 80, 10, 3));
    router.press(touch(Event::TouchPress, 10, 10, 4));
    EXPECT_EQ(host.aborted, std::vector<int> { 3 }) << "a plain button lets its touch make gestures";
}

TEST_F(TouchRouterTest, AnEmptyPartOfThePageGetsThePressAtOnce)
{
    router.press(touch(Event::TouchPress, 300, 10));
    EXPECT_EQ(host.log, (Strings { "page press", "page activity press" }));
}

TEST_F(TouchRouterTest, TheFirstTouchOnASleepingDisplayOnlyWakesIt)
{
    host.inactive = true;
    router.press(touch(Event::TouchPress, 10, 10));
    EXPECT_EQ(host.activity, 1);
    // The release that belongs to the waking touch is swallowed too; otherwise a view would get a
    // release without a press.
    router.release(touch(Event::TouchRelease, 10, 10));
    EXPECT_TRUE(host.log.empty());
    router.press(touch(Event::TouchPress, 10, 10));
    EXPECT_TRUE(host.timers[0]); // the next touch is routed again
}

TEST_F(TouchRouterTest, ASleepAskedForDuringATouchHappensAtTheRelease)
{
    router.press(touch(Event::TouchPress, 300, 10));
    host.sleepPending = true;
    EXPECT_EQ(host.sleeps, 0);
    router.release(touch(Event::TouchRelease, 300, 10));
    EXPECT_EQ(host.sleeps, 1);
}

TEST_F(TouchRouterTest, ASecondFingerWhileAPressIsHeldIsNotFedToTheGestures)
{
    router.press(touch(Event::TouchPress, 10, 10, 0));
    // The count is taken after the first press, so only the second finger is measured.
    const int fed = host.gestureFeeds;
    router.press(touch(Event::TouchPress, 300, 10, 1));
    EXPECT_EQ(host.gestureFeeds, fed);
}

TEST_F(TouchRouterTest, ASubpageViewerGetsThePressAtOnceAndTheHeldCopyOnTheFirstMove)
{
    // The viewer has no container, which is why the log shows no activity lines for it.
    host.buttonHit = { c_viewer, nullptr, true };
    router.press(touch(Event::TouchPress, 10, 10));
    EXPECT_EQ(host.log, (Strings { "viewer press" }));
    // One pixel is enough. The viewer gets the move first and then the press again, the copy that
    // was held.
    router.move(touch(Event::TouchMove, 11, 10));
    EXPECT_EQ(host.log, (Strings { "viewer press", "viewer move", "viewer press" }));
    router.release(touch(Event::TouchRelease, 11, 10));
    EXPECT_EQ(host.log.back(), "viewer release");
}

TEST_F(TouchRouterTest, TrackingIdsAboveNineAreRoutedAndAnEleventhFingerIsRefused)
{
    // Ids 40 to 49 take all ten slots, so 99 finds none, and its move and release must be ignored
    // as well.
    for (int id = 40; id < 40 + TouchTable::c_slots; ++id) {
        router.press(touch(Event::TouchPress, 300, 10, id));
    }
    host.log.clear();
    router.press(touch(Event::TouchPress, 300, 10, 99));
    router.move(touch(Event::TouchMove, 300, 11, 99));
    router.release(touch(Event::TouchRelease, 300, 11, 99));
    EXPECT_TRUE(host.log.empty());
    router.release(touch(Event::TouchRelease, 300, 10, 45));
    EXPECT_EQ(host.log, (Strings { "page release", "page activity release" }));
    router.press(touch(Event::TouchPress, 300, 10, 99)); // the freed slot takes it
    EXPECT_EQ(host.log.back(), "page activity press");
}

TEST_F(TouchRouterTest, AnEarlyDeliveryHandsTheHeldPressOnAtOnce)
{
    router.press(touch(Event::TouchPress, 10, 10, 3));
    router.deliverHeldNow(3);
    EXPECT_FALSE(host.timers[3]);
    EXPECT_EQ(host.log, (Strings { "button press", "page activity press" }));
    router.deliverHeldNow(7); // no such touch
    // One past the last slot: a number outside the table is ignored, and the log keeps its two
    // lines.
    router.hitDelayOver(TouchTable::c_slots);
    EXPECT_EQ(host.log.size(), 2u);
}

TEST_F(TouchRouterTest, APointerWithoutAPressGetsEnterAndLeave)
{
    router.move(touch(Event::TouchMove, 10, 10));
    // The old view gets its leave before the new one gets its enter, and the move follows to the
    // view now under the pointer.
    router.move(touch(Event::TouchMove, 300, 10));
    EXPECT_EQ(host.log, (Strings { "button enter", "button move", "button leave", "page enter", "page move" }));
}

} // namespace
