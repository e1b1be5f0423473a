// The blink manager on a driven clock: the phase a joining button starts in,
// the timer stopping with the last button and starting with the next, and
// the lock order: a button's feedback is evaluated with no lock of the
// manager held, so a view registering under a lock that the feedback also
// takes cannot deadlock with a tick, and a removal waits for a running tell.
#include "UiTestSupport.h"
#include "support/KvTestUtil.h" // tests/kv

#include "base/TimerManager.h"
#include "ui/panel/BlinkManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

using namespace uitest;

namespace {

std::atomic<uint64_t> g_blinkNow { 1000 };

uint64_t blinkClock()
{
    return g_blinkNow.load();
}

// A blinking button whose feedback takes an outside lock, as drawing does.
class LockingButton : public Button {
public:
    LockingButton(std::mutex& outside)
        : Button(nullptr)
        , m_outside(outside)
    {
    }
    void checkFeedback() override
    {
        entered.store(true);
        std::lock_guard lock(m_outside);
        Button::checkFeedback();
    }
    std::atomic<bool> entered { false };

private:
    std::mutex& m_outside;
};

class BlinkManagerTest : public UiTest {
protected:
    void advance(uint64_t ms)
    {
        for (uint64_t i = 0; i < ms; ++i) {
            ++g_blinkNow;
            while (clocked.fastThread().fireNext() || clocked.slowThread().fireNext()) { }
        }
    }
    std::unique_ptr<Button> blinker()
    {
        auto button = makeButton(nullptr, 0, 0, 10, 10);
        button->parseFeedbackType("blink");
        button->channelState(1, 1, 1);
        return button;
    }
    // Runs work on a thread of its own; a hang fails the whole binary at
    // once rather than holding up the run.
    template <class Work> void bounded(const char* what, Work work)
    {
        auto done = std::async(std::launch::async, work);
        if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            std::fprintf(stderr, "BlinkManagerTest: %s did not finish: deadlock\n", what);
            std::_Exit(1);
        }
        done.get();
    }

    TimerManager clocked { blinkClock };
    BlinkManager blink { clocked };
};

TEST_F(BlinkManagerTest, AButtonJoiningInTheOffPhaseStartsOff)
{
    blink.setRate(5);
    auto first = blinker();
    blink.addButton(first.get());
    advance(500);
    ASSERT_EQ(blink.phase(), 0);
    auto late = blinker();
    blink.addButton(late.get());
    EXPECT_EQ(late->getBlinkPhase(), 0);
    EXPECT_EQ(late->getCurrentStateIndex(), 0);
    advance(500);
    EXPECT_EQ(late->getCurrentStateIndex(), 1);
    blink.removeButton(first.get());
    blink.removeButton(late.get());
}

TEST_F(BlinkManagerTest, TheLastRemovalStopsTheTimerAndTheNextButtonStartsIt)
{
    blink.setRate(2);
    auto button = blinker();
    blink.addButton(button.get());
    EXPECT_TRUE(clocked.isTimerRunning(&blink, ButtonTicker::c_timerId));
    EXPECT_TRUE(blink.removeButton(button.get()));
    EXPECT_FALSE(blink.removeButton(button.get()));
    EXPECT_FALSE(clocked.isTimerRunning(&blink, ButtonTicker::c_timerId));
    blink.addButton(button.get());
    EXPECT_TRUE(clocked.isTimerRunning(&blink, ButtonTicker::c_timerId));
    const uint8_t before = blink.phase();
    advance(200);
    EXPECT_NE(blink.phase(), before);
    blink.removeButton(button.get());
}

// A tick tells a button whose feedback waits for a lock that a thread holds
// while it registers another button (a view being made): both finish.
TEST_F(BlinkManagerTest, RegisteringUnderALockTheFeedbackTakesDoesNotDeadlockWithATick)
{
    std::mutex outside;
    LockingButton waiting(outside);
    waiting.addState(std::make_unique<State>(&waiting), 0);
    waiting.addState(std::make_unique<State>(&waiting), 1);
    waiting.parseFeedbackType("blink");
    blink.setRate(2);
    blink.addButton(&waiting);
    auto joining = blinker();

    std::unique_lock held(outside);
    waiting.entered.store(false);
    std::thread tick([&] { advance(200); });
    while (!waiting.entered.load())
        std::this_thread::yield();
    // The tick is inside the waiting button's feedback, blocked on the lock.
    bounded("registering during a tick", [&] { blink.addButton(joining.get()); });
    EXPECT_TRUE(blink.hasButton(joining.get()));
    held.unlock();
    tick.join();
    blink.removeButton(joining.get());
    blink.removeButton(&waiting);
}

// Once remove has returned, no tick reaches the button any more: a removal
// during the button's tell waits for the tell to end.
TEST_F(BlinkManagerTest, RemovalWaitsForTheTellOfThatButton)
{
    std::mutex outside;
    LockingButton waiting(outside);
    waiting.addState(std::make_unique<State>(&waiting), 0);
    waiting.parseFeedbackType("blink");
    blink.setRate(2);
    blink.addButton(&waiting);

    std::unique_lock held(outside);
    waiting.entered.store(false);
    std::thread tick([&] { advance(200); });
    while (!waiting.entered.load())
        std::this_thread::yield();
    std::atomic<bool> removed { false };
    std::thread remover([&] {
        blink.removeButton(&waiting);
        removed.store(true);
    });
    // Once the removal waits, it cannot have returned before the tell's end.
    EXPECT_TRUE(eventually([&] { return blink.waitingRemovals() == 1 || removed.load(); }));
    EXPECT_FALSE(removed.load()) << "removal returned while the button was being told";
    EXPECT_TRUE(blink.hasButton(&waiting));
    held.unlock();
    remover.join();
    tick.join();
    EXPECT_TRUE(removed.load());
    EXPECT_FALSE(blink.hasButton(&waiting));
}

} // namespace
