/*
 * Checks the pool that runs level controllers: it starts with one worker, adds another when a
 * controller arrives while all are busy, stops at c_maxThreads and then lets controllers wait. The
 * test controllers hold or release their worker through atomics, which lets a test fix how many
 * workers are busy before it queues the next one. Workers that run out of work park and are
 * counted by idleCount, which the tests wait on before relying on thread counts.
 */
#include "support/CoreTestSupport.h"

#include "core/LevelThreadPool.h"

#include "base/ThreadInfo.h"
#include "support/LineCollector.h"
#include "support/StartedThreadLine.h"

#include <pthread.h>
#include <set>

namespace {

// A controller that runs until released, recording the thread it ran on.
class HeldController : public LevelTask {
public:
    // The thread is stored before started is set, so a test that has seen started can read it. The
    // run is counted last, after the release.
    void run() override
    {
        thread.store(kvThreadSelf());
        started.store(true);
        while (!released.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        runs.fetch_add(1);
    }

    std::atomic<bool> started { false };
    std::atomic<bool> released { false };
    std::atomic<int> runs { 0 };
    std::atomic<KvTid> thread { KV_NO_THREAD };
};

class QuickController : public HeldController {
public:
    // Released from the start, so run returns without waiting.
    QuickController() { released.store(true); }
};

// A controller that notes the size of the stack it runs on.
class StackController : public LevelTask {
public:
    void run() override
    {
        pthread_attr_t attr;
        // Stays 0 if the attributes can't be read, which the waiting test treats as not yet run.
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &size);
            pthread_attr_destroy(&attr);
        }
        stack.store(size);
    }
    std::atomic<size_t> stack { 0 };
};

class LevelPool : public SysRootTest {
protected:
    // Waiting for this before the first press keeps the thread count from depending on whether the
    // starting worker was already up.
    bool parked(int workers)
    {
        return eventually([&] { return pool->idleCount() == workers; });
    }

    std::unique_ptr<LevelThreadPool> pool = std::make_unique<LevelThreadPool>();
};

TEST_F(LevelPool, StartsWithOneParkedWorkerThatTakesTheFirstPress)
{
    EXPECT_EQ(pool->threadCount(), 1);
    ASSERT_TRUE(parked(1));
    QuickController controller;
    pool->queue(&controller);
    ASSERT_TRUE(eventually([&] { return controller.runs.load() == 1; }));
    EXPECT_EQ(pool->threadCount(), 1);
    ASSERT_TRUE(parked(1));
}

// A worker's thread is started detached (it ends itself) with the priority
// of the panel's level row, on the default stack, and its line says so.
TEST_F(LevelPool, WorkersStartWithThePanelLevelRowAndSayWhatTheyGot)
{
    // The fixture's pool started its worker before the option was set, so it is replaced by one
    // built afterwards. The collector has to exist before that pool, or the start line would be
    // missed.
    pool.reset();
    ThreadInfo::instance()->setOption(LevelThreadPool::c_optionName, 130, 120000);
    Logger::Instance()->Enable("misc");
    LineCollector lines;
    pool = std::make_unique<LevelThreadPool>();
    ASSERT_TRUE(parked(1));
    const std::vector<std::string> started = lines.with("Started thread[LevelThreadPool]");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(startedThreadsName(started, LevelThreadPool::c_threadName), "LevelThreadPool");
    StackController controller;
    pool->queue(&controller);
    ASSERT_TRUE(eventually([&] { return controller.stack.load() != 0; }));
    // The option asks for 120000 bytes, yet the worker runs on a larger stack: only the priority
    // is taken from the row. The logged size must equal the one measured on the thread.
    EXPECT_GT(controller.stack.load(), 120000u);
    EXPECT_NE(started.front().find("], priority[130], stack size[" + std::to_string(controller.stack.load()) + "]"),
        std::string::npos)
        << started.front();
    // Options and log switches belong to process-wide objects, so they are put back for the tests
    // that follow.
    pool.reset();
    ThreadInfo::instance()->setOption(LevelThreadPool::c_optionName, -1, 0);
    Logger::Instance()->Disable("misc");
}

TEST_F(LevelPool, SecondPressWhileTheFirstRunsStartsASecondWorker)
{
    ASSERT_TRUE(parked(1));
    HeldController first, second;
    pool->queue(&first);
    pool->queue(&second);
    ASSERT_TRUE(eventually([&] { return first.started.load() && second.started.load(); }));
    EXPECT_EQ(pool->threadCount(), 2);
    EXPECT_NE(first.thread.load(), second.thread.load());
    first.released = second.released = true;
    // The controllers are locals and go before the fixture's pool, so the test waits until no
    // worker is using them.
    ASSERT_TRUE(parked(2));
}

TEST_F(LevelPool, SixthControllerWaitsForTheFirstFreeWorker)
{
    ASSERT_TRUE(parked(1));
    HeldController held[5];
    for (auto& controller : held)
        pool->queue(&controller);
    // Once all five have started, each occupies a worker of its own and the pool has reached its
    // limit.
    ASSERT_TRUE(eventually([&] {
        for (auto& controller : held)
            if (!controller.started.load())
                return false;
        return true;
    }));
    EXPECT_EQ(pool->threadCount(), LevelThreadPool::c_maxThreads);

    QuickController sixth;
    pool->queue(&sixth);
    pool->queue(&sixth); // pending already: kept once
    EXPECT_EQ(pool->pendingCount(), 1);
    EXPECT_EQ(pool->threadCount(), LevelThreadPool::c_maxThreads);
    // A sixth worker or an early start would show within this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sixth.runs.load(), 0);

    // One from the middle is released, so the test doesn't favour the first or the last worker.
    held[2].released = true;
    ASSERT_TRUE(eventually([&] { return sixth.runs.load() == 1; }));
    EXPECT_EQ(sixth.thread.load(), held[2].thread.load()) << "the worker that finished takes it";
    for (auto& controller : held)
        controller.released = true;
    ASSERT_TRUE(parked(LevelThreadPool::c_maxThreads));
    // Checked after every worker has parked, when a second run of the twice-queued controller
    // would already have happened.
    EXPECT_EQ(sixth.runs.load(), 1);
}

TEST_F(LevelPool, WorkersStayParkedAfterABurstAndAreReused)
{
    ASSERT_TRUE(parked(1));
    HeldController burst[5];
    for (auto& controller : burst)
        pool->queue(&controller);
    ASSERT_TRUE(eventually([&] {
        for (auto& controller : burst)
            if (!controller.started.load())
                return false;
        return true;
    }));
    for (auto& controller : burst)
        controller.released = true;
    ASSERT_TRUE(parked(5));

    std::set<KvTid> workers;
    for (auto& controller : burst)
        workers.insert(controller.thread.load());
    QuickController next;
    pool->queue(&next);
    ASSERT_TRUE(eventually([&] { return next.runs.load() == 1; }));
    EXPECT_EQ(pool->threadCount(), 5);
    // The thread count alone would not show a worker replaced by a new one; the thread number
    // does.
    EXPECT_EQ(workers.count(next.thread.load()), 1u);
}

TEST_F(LevelPool, NullItemMakesTheWorkerDoNothing)
{
    ASSERT_TRUE(parked(1));
    pool->queue(nullptr);
    // This may hold before the null item has been taken, so the controller queued next is the
    // actual proof that the worker lives on.
    ASSERT_TRUE(parked(1));
    QuickController after;
    pool->queue(&after);
    ASSERT_TRUE(eventually([&] { return after.runs.load() == 1; }));
}

TEST_F(LevelPool, EndsWithRunningAndParkedWorkers)
{
    ASSERT_TRUE(parked(1));
    HeldController running;
    pool->queue(&running);
    QuickController quick;
    pool->queue(&quick);
    // At this point one worker is held and the other has finished its job, so the pool ends with
    // both kinds.
    ASSERT_TRUE(eventually([&] { return running.started.load() && quick.runs.load() == 1; }));
    // Has to be started before the reset, which blocks until the held controller returns.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        running.released = true;
    });
    pool.reset(); // waits for the running job, then every worker has gone
    releaser.join();
    EXPECT_EQ(running.runs.load(), 1);
}

TEST_F(LevelPool, ApplicationHandsControllersToItsPool)
{
    // Set before the application is built, so its start already runs under the shorter times.
    ScopedTimeScale scale(0.01);
    App app;
    ASSERT_TRUE(eventually([&] { return app.getLevelThreadPool()->idleCount() == 1; }));
    QuickController controller;
    app.queueLevelController(&controller);
    ASSERT_TRUE(eventually([&] { return controller.runs.load() == 1; }));
    // The application has a pool of its own; the fixture's pool plays no part in these counts.
    EXPECT_EQ(app.getLevelThreadPool()->threadCount(), 1);
}

} // namespace
