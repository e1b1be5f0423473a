#include "kv/CKvThread.h"
#include "kv/KvSem.h"
#include "kv/kvTask.h"
#include "support/KvTestUtil.h"
#include "support/LogSink.h"
#include "support/TempSysRoot.h"

#include <gmock/gmock.h>
#include <pthread.h>
#include <sched.h>

namespace {

// Counts its runs and loops until asked to stop.
class Worker : public CKvThread {
public:
    ~Worker() override { stop(); }
    std::atomic<int> runs { 0 };

protected:
    void run() override
    {
        ++runs;
        while (!stopRequested())
            kvTaskDelay(1);
    }
};

// Sleeps on a semaphore that only the stop request gives.
class Sleeper : public CKvThread {
public:
    ~Sleeper() override
    {
        stop();
        kvSemDelete(m_wake);
    }
    std::atomic<bool> ended { false };

protected:
    void run() override
    {
        while (!stopRequested())
            kvSemTake(m_wake, -1);
        ended = true;
    }
    void onStopRequest() override { kvSemGive(m_wake); }

private:
    KvSem* m_wake = kvSemCreate(0);
};

// Ignores the stop request; only cancellation ends it. It waits at a
// cancellation point that no sanitizer wraps: the sanitizer build cannot unwind
// a cancellation out of its select wrapper, and one unwound out of the race
// detector's nanosleep wrapper leaves the detector blind to the locks the
// unwinding takes (it then reports the end mark as a race).
class Stubborn : public CKvThread {
public:
    ~Stubborn() override { stop(); }
    std::atomic<bool> unwound { false };
    std::atomic<bool> running { false };

protected:
    void run() override
    {
        running = true;
        struct Flag {
            std::atomic<bool>& f;
            ~Flag() { f = true; }
        } flag { unwound };
        for (;;) {
            pthread_testcancel();
            sched_yield();
        }
    }
};

class CKvThreadTest : public SysRootTest { };

TEST_F(CKvThreadTest, SecondStartIsIgnoredWithOneWarning)
{
    LogSink warnings;
    warnings.attach(kvLogGetLogger("comps.kv"));
    Worker w;
    w.start("Worker", -1, 0);
    KvTid first = w.tid();
    w.start("Worker", -1, 0);
    EXPECT_EQ(w.tid(), first);
    ASSERT_TRUE(eventually([&] { return w.runs.load() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(w.runs, 1);
    EXPECT_THAT(warnings.lines(), testing::ElementsAre("Trying to restart  - ignored"));
    warnings.detach(kvLogGetLogger("comps.kv"));
    w.stop();
    EXPECT_EQ(w.tid(), KV_NO_THREAD);
}

TEST_F(CKvThreadTest, StopEndsALoopingRunCooperatively)
{
    Worker w;
    w.start("Worker", -1, 0);
    ASSERT_TRUE(eventually([&] { return w.isRunning(); }));
    auto start = std::chrono::steady_clock::now();
    w.stop();
    EXPECT_FALSE(w.isRunning());
    EXPECT_LT(elapsedMs(start), 2000);
    w.start("Worker", -1, 0); // a stopped thread may start again
    EXPECT_TRUE(eventually([&] { return w.runs.load() == 2; }));
}

TEST_F(CKvThreadTest, StopWakesTheThreadThroughItsOwnHook)
{
    Sleeper s;
    s.start("Sleeper", -1, 0);
    ASSERT_TRUE(eventually([&] { return s.isRunning(); }));
    s.stop();
    EXPECT_TRUE(s.ended);
}

TEST_F(CKvThreadTest, ThreadThatIgnoresTheRequestIsCancelledAfterTheGrace)
{
    ScopedTimeScale fast(0.001);
    Stubborn s;
    s.start("Stubborn", -1, 0);
    ASSERT_TRUE(eventually([&] { return s.running.load(); }));
    s.stop();
    EXPECT_TRUE(eventually([&] { return s.unwound.load(); })); // cancellation unwound run(), perhaps late under load
    EXPECT_FALSE(s.isRunning());
}

TEST_F(CKvThreadTest, PriorityGoesThroughTheLayer)
{
    Worker w;
    w.start("Worker", -1, 0);
    ASSERT_TRUE(eventually([&] { return w.isRunning(); }));
    EXPECT_EQ(w.setPriority(-1), 0);
    int p = 0;
    EXPECT_EQ(w.getPriority(&p), 0);
    EXPECT_STREQ(w.getName(), "");
}

} // namespace
