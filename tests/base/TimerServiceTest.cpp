// The timer service on its real threads and clock, with short periods only.
#include "base/TimerInterface.h"
#include "base/TimerManager.h"
#include "support/KvTestUtil.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

class ThreadClient : public TimerInterface {
public:
    explicit ThreadClient(TimerManager& manager)
        : TimerInterface(manager)
    {
    }
    ~ThreadClient() override { timerStopAll(); }

    void timerDone(int id) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            (id == 1 ? fastThread : slowThread) = pthread_self();
        }
        ++count[id];
        if (id == 3 && slow) {
            slow->inCallback = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            slow->done = true;
        }
    }

    // What a slow callback tells the world, kept outside the object.
    struct SlowCallback {
        std::atomic<bool> inCallback { false };
        std::atomic<bool> done { false };
    };
    SlowCallback* slow = nullptr;

    std::mutex mutex;
    pthread_t fastThread {};
    pthread_t slowThread {};
    std::atomic<int> count[4] = {};
};

// kvThreadSpawn records every thread under /var/log.
class TimerServiceTest : public SysRootTest {
protected:
    TimerManager manager;
};

TEST_F(TimerServiceTest, TimersArmedBeforeStartFireOnTheirOwnThreads)
{
    ThreadClient c(manager);
    c.timerStart(20, 0, 1);
    c.timerStart(250, 1, 2);
    manager.startThreads();
    EXPECT_NE(manager.fastThread().getTid(), 0u);
    EXPECT_NE(manager.slowThread().getTid(), 0u);
    ASSERT_TRUE(eventually([&] { return c.count[1] >= 3 && c.count[2] == 1; }));
    std::lock_guard<std::mutex> lock(c.mutex);
    EXPECT_FALSE(pthread_equal(c.fastThread, c.slowThread));
    EXPECT_FALSE(pthread_equal(c.fastThread, pthread_self()));
}

TEST_F(TimerServiceTest, DestructionWaitsForTheRunningCallback)
{
    manager.startThreads();
    ThreadClient::SlowCallback probe;
    auto* c = new ThreadClient(manager);
    c->slow = &probe;
    c->timerStart(20, 0, 3);
    ASSERT_TRUE(eventually([&] { return probe.inCallback.load(); }));
    delete c;
    EXPECT_TRUE(probe.done) << "the object outlived its running callback";
    EXPECT_EQ(manager.fastThread().size(), 0);
}

// A timed object made without a manager arms on the program's service, the
// one every part made by the program shares.
TEST_F(TimerServiceTest, AnObjectMadeWithoutAManagerIsOnTheProgramsService)
{
    class Plain : public TimerInterface {
    public:
        ~Plain() override { timerStopAll(); }
        void timerDone(int) override { }
    } plain;
    EXPECT_EQ(&programTimers(), TimerManager::instance());
    plain.timerStart(60000, 1, 1);
    EXPECT_TRUE(TimerManager::instance()->isTimerRunning(&plain, 1));
    EXPECT_FALSE(manager.isTimerRunning(&plain, 1));
}

TEST_F(TimerServiceTest, StopEndsTheLoopPromptly)
{
    manager.startThreads();
    auto start = std::chrono::steady_clock::now();
    manager.fastThread().stop();
    EXPECT_EQ(manager.fastThread().getState(), TimerThread::Stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

} // namespace
