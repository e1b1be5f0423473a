// The timer service on a clock the test moves: each row drives the loop step
// by step, so minutes of timer life take no real time.
#include "base/TimerThread.h"
#include "base/TimerInterface.h"
#include "base/TimerManager.h"
#include "support/LineCollector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

std::atomic<uint64_t> g_now { 0 };

uint64_t manualClock()
{
    return g_now.load();
}

class Client : public TimerInterface {
public:
    explicit Client(TimerManager& manager)
        : TimerInterface(manager)
    {
    }
    ~Client() override { timerStopAll(); }

    void timerDone(int id) override
    {
        fired += std::to_string(id);
        if (onFire) {
            auto f = onFire; // the callback may delete this object
            f(id);
        }
    }

    std::string fired; // ids in firing order
    std::function<void(int)> onFire;
};

struct Harness {
    Harness() { g_now = 1000; }

    // Moves the clock and runs both loops until nothing is due.
    void advance(uint64_t ms)
    {
        g_now += ms;
        for (int guard = 0; guard < 1000; ++guard)
            if (!fast().fireNext() && !slow().fireNext())
                return;
        ADD_FAILURE() << "timers kept firing";
    }
    TimerThread& fast() { return manager.fastThread(); }
    TimerThread& slow() { return manager.slowThread(); }
    TimerEntry entry(TimerThread& t, TimerInterface* c, int id)
    {
        TimerEntry e;
        EXPECT_TRUE(t.findEntry(c, id, &e));
        return e;
    }

    TimerManager manager { manualClock };
    Client client { manager };
};

struct TimerRow {
    const char* name;
    void (*run)(Harness& h, Client& c);
};

class TimerTableTest : public ::testing::TestWithParam<TimerRow> { };

TEST_P(TimerTableTest, Case)
{
    Harness h;
    GetParam().run(h, h.client);
}

const TimerRow c_rows[] = {
    { "FiveMsRunsFastAtTheMinimumPeriod",
        [](Harness& h, Client& c) {
            c.timerStart(5, 0, 1);
            EXPECT_EQ(h.entry(h.fast(), &c, 1).period, 20u);
            EXPECT_FALSE(h.slow().isTimerRunning(&c, 1));
            h.advance(19);
            EXPECT_EQ(c.fired, "");
            h.advance(1);
            EXPECT_EQ(c.fired, "1");
            h.advance(20);
            EXPECT_EQ(c.fired, "11");
        } },
    { "Under200IsFastFrom200Slow",
        [](Harness& h, Client& c) {
            c.timerStart(199, 0, 1);
            c.timerStart(200, 0, 2);
            EXPECT_TRUE(h.fast().isTimerRunning(&c, 1));
            EXPECT_TRUE(h.slow().isTimerRunning(&c, 2));
            EXPECT_FALSE(h.fast().isTimerRunning(&c, 2));
            EXPECT_TRUE(c.isTimerRunning(1));
            EXPECT_TRUE(c.isTimerRunning(2));
        } },
    { "ReArmRestartsThePeriod",
        [](Harness& h, Client& c) {
            c.timerStart(100, 0, 1);
            h.advance(60);
            c.timerStart(100, 0, 1);
            EXPECT_EQ(h.entry(h.fast(), &c, 1).due, g_now + 100);
            h.advance(60);
            EXPECT_EQ(c.fired, "");
            h.advance(40);
            EXPECT_EQ(c.fired, "1");
            EXPECT_EQ(h.fast().size(), 1);
        } },
    { "ReArmAcrossTheLineMovesTheTimer",
        [](Harness& h, Client& c) {
            c.timerStart(100, 0, 1);
            c.timerStart(300, 0, 1);
            EXPECT_FALSE(h.fast().isTimerRunning(&c, 1));
            EXPECT_TRUE(h.slow().isTimerRunning(&c, 1));
            h.advance(100);
            EXPECT_EQ(c.fired, "") << "the fast entry must not fire any more";
            h.advance(200);
            EXPECT_EQ(c.fired, "1");
            c.timerStart(50, 1, 1);
            EXPECT_FALSE(h.slow().isTimerRunning(&c, 1));
            h.advance(300);
            EXPECT_EQ(c.fired, "11");
        } },
    { "StopReportsWhatWasRemoved",
        [](Harness& h, Client& c) {
            EXPECT_FALSE(c.timerStop(1));
            c.timerStart(50, 0, 1);
            EXPECT_TRUE(c.timerStop(1)) << "removed from the fast thread";
            c.timerStart(500, 0, 1);
            EXPECT_TRUE(c.timerStop(1)) << "removed from the slow thread";
            EXPECT_FALSE(c.timerStop(1));
            h.advance(1000);
            EXPECT_EQ(c.fired, "");
        } },
    { "OneShotFiresOnceAndIsGoneInItsCallback",
        [](Harness& h, Client& c) {
            bool runningInCallback = true;
            c.onFire = [&](int id) { runningInCallback = c.isTimerRunning(id); };
            c.timerStart(30, 1, 7);
            h.advance(30);
            EXPECT_EQ(c.fired, "7");
            EXPECT_FALSE(runningInCallback);
            h.advance(100);
            EXPECT_EQ(c.fired, "7");
            EXPECT_EQ(h.fast().size(), 0);
        } },
    { "SlowCallbackMakesThePeriodicTimerLate",
        [](Harness& h, Client& c) {
            c.onFire = [](int) { g_now += 50; };
            c.timerStart(20, 0, 1);
            g_now += 20;
            for (int call = 0; call < 4; ++call) {
                uint64_t firedAt = g_now;
                ASSERT_TRUE(h.fast().fireNext());
                // On time at first, late from then on: due again 20 ms after it fired.
                EXPECT_EQ(h.entry(h.fast(), &c, 1).due, firedAt + 20);
                EXPECT_EQ(h.fast().lateCount(), static_cast<uint32_t>(call));
            }
        } },
    { "CallbackReArmsItselfWithANewPeriod",
        [](Harness& h, Client& c) {
            c.onFire = [&](int id) {
                if (c.fired.size() == 1)
                    c.timerStart(500, 0, id);
            };
            c.timerStart(20, 0, 1);
            h.advance(20);
            EXPECT_FALSE(h.fast().isTimerRunning(&c, 1));
            EXPECT_EQ(h.entry(h.slow(), &c, 1).due, g_now + 500);
            h.advance(499);
            EXPECT_EQ(c.fired, "1");
            h.advance(1);
            EXPECT_EQ(c.fired, "11");
        } },
    { "TimersDueTogetherTakeTurns",
        [](Harness& h, Client& c) {
            c.timerStart(100, 0, 1);
            c.timerStart(100, 0, 2);
            h.advance(100);
            EXPECT_EQ(c.fired, "12");
            h.advance(100);
            EXPECT_EQ(c.fired, "1221");
        } },
    { "LateFiresCatchUpOnceNotPerMissedPeriod",
        [](Harness& h, Client& c) {
            c.timerStart(20, 0, 1);
            h.advance(1000);
            EXPECT_EQ(c.fired, "1");
            EXPECT_EQ(h.fast().lateCount(), 1u);
            EXPECT_EQ(h.entry(h.fast(), &c, 1).due, g_now + 20);
        } },
    { "StopAllForAllInterfacesEmptiesBothThreads",
        [](Harness& h, Client& c) {
            Client other(h.manager);
            c.timerStart(50, 0, 1);
            c.timerStart(5000, 0, 2);
            other.timerStart(60, 1, 1);
            EXPECT_EQ(h.manager.timerStopAllForAllInterfaces(), 3);
            h.advance(10000);
            EXPECT_EQ(c.fired + other.fired, "");
        } },
    { "DestroyingAClientRemovesAllItsTimers",
        [](Harness& h, Client& c) {
            auto* doomed = new Client(h.manager);
            doomed->timerStart(50, 0, 1);
            doomed->timerStart(60, 0, 2);
            doomed->timerStart(5000, 1, 3);
            c.timerStart(50, 0, 1);
            LineCollector log;
            delete doomed;
            EXPECT_EQ(log.with("TimerThread::timerStopAll numFound[").size(), 3u);
            EXPECT_EQ(log.with("TimerThread::timerStopAll numFound[1]: Found match for ifc[").size(), 1u);
            EXPECT_EQ(h.fast().size(), 1);
            EXPECT_EQ(h.slow().size(), 0);
            h.advance(50);
            EXPECT_EQ(c.fired, "1");
        } },
    { "CallbackMayDeleteItsOwnObject",
        [](Harness& h, Client&) {
            auto* self = new Client(h.manager);
            self->onFire = [self](int) { delete self; };
            self->timerStart(40, 0, 1);
            self->timerStart(400, 0, 2);
            h.advance(40);
            EXPECT_EQ(h.fast().size(), 0);
            EXPECT_EQ(h.slow().size(), 0);
        } },
    { "SleepFollowsTheEarliestDueTimeAndIsAtMostASecond",
        [](Harness& h, Client& c) {
            EXPECT_EQ(h.fast().nextWait(), 1000u);
            c.timerStart(300, 0, 1);
            EXPECT_EQ(h.slow().nextWait(), 300u);
            c.timerStart(5000, 0, 2);
            EXPECT_EQ(h.slow().nextWait(), 300u);
            g_now += 400;
            EXPECT_EQ(h.slow().nextWait(), 0u) << "overdue: only try the semaphore";
        } },
};

INSTANTIATE_TEST_SUITE_P(
    Timers, TimerTableTest, ::testing::ValuesIn(c_rows), [](const auto& info) { return std::string(info.param.name); });

TEST(TimerStatsTest, PrintedAtMostEveryTenSecondsAndCountersRestart)
{
    Harness h;
    h.client.timerStart(20, 0, 1);
    h.advance(20);
    h.advance(20);
    EXPECT_EQ(h.fast().firedCount(), 2u);
    h.manager.printStats();
    EXPECT_EQ(h.fast().firedCount(), 0u);
    h.advance(20);
    h.manager.printStats();
    EXPECT_EQ(h.fast().firedCount(), 1u) << "within 10 s of the last report";
    h.advance(10000);
    h.manager.printStats();
    EXPECT_EQ(h.fast().firedCount(), 0u);
}

} // namespace

namespace {

// The order of fires, checked against the rule as a plain list: among due
// timers the first in list order fires; a fired periodic timer becomes the
// head (those before it go behind the tail); a one-shot leaves; arming an
// armed timer moves it to the tail. Thousands of random steps on one thread
// with a few dozen timers wrap the ring, remove its head, and lay it out again
// while the head is in the middle.
struct ModelTimer {
    int id;
    uint32_t period;
    int oneShot;
    uint64_t due;
};

// Random starts, stops and clock steps against a plain list that follows the
// rule: `ids` timers of 20 ms up to 20 + `periods` ms, the clock moved by up to
// `jump` ms at a time.
struct ModelRun {
    int ids;
    uint32_t periods;
    uint32_t jump;
    int steps;
};

void runAgainstModel(const ModelRun& run)
{
    g_now = 1000;
    TimerManager manager { manualClock };
    Client client { manager };
    TimerThread thread(TimerThread::Fast, manualClock);
    std::vector<ModelTimer> model;
    std::string expected;
    uint32_t seed = 12345;
    auto random = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    auto modelFire = [&] {
        const uint64_t now = g_now;
        for (size_t i = 0; i < model.size(); ++i) {
            if (model[i].due > now)
                continue;
            expected += std::to_string(model[i].id) + ",";
            if (model[i].oneShot) {
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                model[i].due += model[i].period;
                if (model[i].due <= now)
                    model[i].due = now + TimerThread::c_minimumPeriod;
                std::rotate(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(i), model.end());
            }
            return true;
        }
        return false;
    };
    for (int step = 0; step < run.steps; ++step) {
        const uint32_t what = random(10);
        const int id = static_cast<int>(random(static_cast<uint32_t>(run.ids)));
        auto at = std::find_if(model.begin(), model.end(), [id](const ModelTimer& t) { return t.id == id; });
        if (what < 3) {
            const uint32_t ms = 20 + random(run.periods);
            const int oneShot = random(4) == 0 ? 1 : 0;
            if (at != model.end())
                model.erase(at);
            model.push_back({ id, ms, oneShot, g_now + ms });
            thread.timerStart(ms, oneShot, &client, id);
        } else if (what == 3) {
            EXPECT_EQ(thread.timerStop(&client, id), at != model.end());
            if (at != model.end())
                model.erase(at);
        } else {
            g_now += random(run.jump);
            client.fired.clear();
            expected.clear();
            std::string got;
            for (;;) {
                const bool modelFired = modelFire();
                client.fired.clear();
                const bool fired = thread.fireNext();
                ASSERT_EQ(fired, modelFired) << "step " << step;
                if (!fired)
                    break;
                got += client.fired + ",";
            }
            ASSERT_EQ(got, expected) << "step " << step;
        }
        ASSERT_EQ(thread.size(), static_cast<int>(model.size()));
        uint64_t next = g_now + TimerThread::c_longestSleep;
        for (const ModelTimer& t : model)
            next = std::min(next, t.due);
        ASSERT_EQ(thread.nextWait(), next > g_now ? next - g_now : 0) << "step " << step;
    }
    EXPECT_EQ(thread.timerStopAllForAllInterfaces(), static_cast<int>(model.size()));
}

TEST(TimerThreadOrder, FiresAsTheListRuleSaysThroughRandomStartsStopsAndFires)
{
    runAgainstModel({ 40, 300, 40, 20000 });
}

// Hundreds armed, often many due at one step (a clock step of up to 2 s): the
// order among them, the ring laid out afresh as it grows, the next sleep.
TEST(TimerThreadOrder, ManyTimersDueTogetherFireInListOrder)
{
    runAgainstModel({ 300, 3000, 2000, 3000 });
}

// Mostly one due at a time among many, as a running panel has them.
TEST(TimerThreadOrder, ManyTimersFiringOneByOneKeepTheListOrder)
{
    runAgainstModel({ 600, 5000, 7, 20000 });
}

} // namespace
