/*
 * Checks that a popup asks to be hidden once its time is up, using the real countdown on a clock
 * the tests move by hand. Attaching the popup puts its view on screen, which starts the countdown
 * unless a show effect has to finish first. An expiry appears as a call recorded by the panel,
 * which runUntil() turns into a time. Timeouts are in tenths of a second, so 50 runs out after
 * 5000 ms.
 */
#include "ui/panel/PopupTimeout.h"
#include "PageTestSupport.h"
#include "event/CommandData.h"

#include <gtest/gtest.h>

using namespace pagetest;

namespace {

std::atomic<uint64_t> g_now { 0 };

uint64_t fakeClock()
{
    return g_now.load();
}

// A popup view whose countdown is the real one, on a fake clock.
class CountdownView : public ModelView, public PopupViewInterface {
public:
    CountdownView(Popup& popup, TimerManager& timers)
        : timeout(popup, timers)
    {
    }
    bool setOnScreen(bool on) override
    {
        timeout.setOnScreen(on);
        return false;
    }
    bool isOnScreen() const override { return timeout.isOnScreen(); }
    void setEffect(bool) override { }
    void createSnapshot(bool) override { }
    void releaseSnapshot() override { }
    void timerReset() override { timeout.timerReset(); }
    void stopTimer() override { timeout.stopTimer(); }

    PopupTimeout timeout;
};

class PopupTimeouts : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        g_now.store(0);
        // The popup's own effect timers use the base fixture's manager and its countdown the one
        // on the fake clock, so tick() can play an effect without the clock moving.
        popup = std::make_unique<Popup>(timers);
        popup->setParameterNoScale(Page::PageName, "Lights", nullptr);
        setNumber(*popup, Page::PageWidth, 100);
        setNumber(*popup, Page::PageHeight, 100);
        auto made = std::make_unique<CountdownView>(*popup, clocked);
        view = made.get();
        popup->setPopupView(std::move(made));
    }
    void TearDown() override
    {
        popup.reset();
        PageTest::TearDown();
    }

    // Runs the fake clock on to ms (in 100 ms steps, firing what is due) and
    // returns the time of the first expiry, or 0.
    uint64_t runUntil(uint64_t ms)
    {
        uint64_t expired = 0;
        // The loop goes on to ms even after an expiry, so the next call in a test starts from a
        // known time.
        while (g_now.load() < ms) {
            g_now.fetch_add(100);
            while (clocked.slowThread().fireNext() || clocked.fastThread().fireNext()) { }
            for (const std::string& call : pagePanel.taken()) {
                if (call == "anywhere Lights notify" && expired == 0)
                    expired = g_now.load();
            }
        }
        return expired;
    }

    TimerManager clocked { fakeClock };
    std::unique_ptr<Popup> popup;
    CountdownView* view = nullptr;
};

TEST_F(PopupTimeouts, FiftyTenthsHideAfterFiveSeconds)
{
    setNumber(*popup, Page::Timeout, 50);
    page->attachPopup(popup.get(), false);
    EXPECT_EQ(runUntil(8000), 5000u);
}

TEST_F(PopupTimeouts, ATouchHoldsTheCountdownAndItsReleaseRestartsIt)
{
    setNumber(*popup, Page::Timeout, 50);
    page->attachPopup(popup.get(), false);
    EXPECT_EQ(runUntil(4000), 0u);
    view->timeout.userActivity(Event::TouchPress);
    EXPECT_EQ(runUntil(6000), 0u);
    // The press stopped the countdown at 4000, and the release at 6000 starts a whole new 5000 ms,
    // hence 11000 and not the 1000 ms that were left.
    view->timeout.userActivity(Event::TouchRelease);
    view->timeout.userActivity(Event::TouchMove);
    EXPECT_EQ(runUntil(15000), 11000u);
}

TEST_F(PopupTimeouts, ZeroNeverHidesAndACommandStartsIt)
{
    page->attachPopup(popup.get(), false);
    EXPECT_EQ(runUntil(20000), 0u);
    CommandData data;
    data.id = Popup::SetTimeout;
    // The first word is the timeout in tenths: 30 set at 20000 runs out at 23000.
    data.record<CmdWordsRecord>() = { { 30, 0, 0, 0 } };
    popup->executeCommand(data);
    EXPECT_EQ(runUntil(30000), 23000u);
}

TEST_F(PopupTimeouts, OffScreenStopsTheCountdown)
{
    setNumber(*popup, Page::Timeout, 50);
    page->attachPopup(popup.get(), false);
    runUntil(1000);
    page->detachPopup(popup.get(), false, false);
    EXPECT_FALSE(view->timeout.isTimerRunning(PopupTimeout::c_timerId));
    // An expiry that comes anyway finds the popup off screen and leaves it.
    view->timeout.timerDone(PopupTimeout::c_timerId);
    EXPECT_TRUE(pagePanel.taken().empty());
}

TEST_F(PopupTimeouts, NoCountdownWhileTheShowEffectRuns)
{
    setNumber(*popup, Page::Timeout, 10);
    setNumber(*popup, Page::ShowEffect, 1);
    setNumber(*popup, Page::ShowTime, 10);
    page->attachPopup(popup.get(), false);
    EXPECT_FALSE(view->timeout.isTimerRunning(PopupTimeout::c_timerId));
    tick(popup.get(), 20);
    EXPECT_TRUE(view->timeout.isTimerRunning(PopupTimeout::c_timerId));
    // The 20 ticks of the show did not move the fake clock, so the 10 tenths count from 0 and end
    // at 1000.
    EXPECT_EQ(runUntil(2000), 1000u);
}

} // namespace
