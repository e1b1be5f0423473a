// Races under load: built a second time with ThreadSanitizer (see this
// folder's CMakeLists.txt), so these tests are what the race detector sees.
#include "support/CoreTestSupport.h"

#include "core/LevelThreadPool.h"

#include <vector>

namespace {

using Stress = AppTest;

TEST_F(Stress, EventLoopUnderPostersMaskChangesSuspendsPurgesAndHandlerChurn)
{
    constexpr int posters = 8;
    constexpr int perPoster = 1500;
    app->setHeartbeatEnabled(false);
    std::vector<std::unique_ptr<RecordingHandler>> handlers;
    // Odd handlers take every event type and even ones only touch moves, so the loop has differing
    // masks to test while other threads change them.
    for (int i = 0; i < 8; ++i)
        handlers.push_back(std::make_unique<RecordingHandler>(i % 2 ? 0xFFFFFFFFu : uint32_t(Event::TouchMove)));
    RecordingHandler witness; // its mask never changes: every dispatched event is marked handled
    startLoop();

    std::atomic<bool> stop { false };
    std::atomic<int> purged { 0 };
    // Disables one handler while restoring another three places on, so over eight rounds each is
    // switched both off and on as events are being dispatched.
    std::thread masks([&] {
        for (int i = 0; !stop.load(); ++i) {
            handlers[i % 8]->disableEvents();
            handlers[(i + 3) % 8]->restoreEvents();
            if (i % 16 == 0)
                handlers[1]->setEventMask(0xFFFFFFFF);
            std::this_thread::yield();
        }
    });
    // Handlers join and leave the application's list while the loop is walking it.
    std::thread churn([&] {
        while (!stop.load()) {
            RecordingHandler passing;
            std::this_thread::yield();
        }
    });
    // Purges only while the loop is held at level 1, and adds up what each purge reports for the
    // balance at the end. The short sleep after resuming lets the loop work through some of the
    // queue.
    std::thread suspender([&] {
        for (int i = 0; !stop.load(); ++i) {
            app->suspendEventLoop(1);
            std::this_thread::yield();
            if (i % 8 == 0)
                purged.fetch_add(app->purgeEvents(Event::KeyDown, ExtendedEvent::AllExtended));
            app->resumeEventLoop();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p)
        threads.emplace_back([&, p] {
            // Every third event is a key down, 500 of each poster's 1500, and only those can be
            // purged.
            for (int i = 0; i < perPoster; ++i)
                app->postEvent(new TestEvent(i % 3 ? Event::TouchMove : Event::KeyDown, &ledger, p, i));
        });
    for (auto& thread : threads)
        thread.join();
    constexpr int total = posters * perPoster;
    // Kept in a variable and asserted after the joins: returning from the test with a thread still
    // joinable would terminate the program.
    bool drained = eventually([&] { return ledger.deleted.load() == total; });
    stop.store(true);
    masks.join();
    churn.join();
    suspender.join();
    ASSERT_TRUE(drained);
    EXPECT_EQ(ledger.deletedUnhandled.load(), purged.load()) << "only purged events go unhandled";
    // Each of the 12000 events is either seen once by the witness or purged. A lost event or one
    // dispatched twice would upset the sum.
    EXPECT_EQ(witness.count.load() + purged.load(), total);
    endLoop();
}

class CountingController : public LevelTask {
public:
    void run() override { runs.fetch_add(1); }
    std::atomic<int> runs { 0 };
};

TEST_F(Stress, LevelPoolRunsEveryControllerOnce)
{
    constexpr int queuers = 4;
    constexpr int perQueuer = 1000;
    // Created at full size and outside the pool's block, because the pool is given plain pointers
    // into it that must stay valid until the pool is gone.
    std::vector<CountingController> controllers(queuers * perQueuer);
    {
        LevelThreadPool pool;
        std::vector<std::thread> threads;
        for (int q = 0; q < queuers; ++q)
            threads.emplace_back([&, q] {
                for (int i = 0; i < perQueuer; ++i)
                    pool.queue(&controllers[q * perQueuer + i]);
            });
        for (auto& thread : threads)
            thread.join();
        ASSERT_TRUE(eventually([&] {
            for (auto& controller : controllers)
                if (controller.runs.load() == 0)
                    return false;
            return true;
        }));
        EXPECT_LE(pool.threadCount(), LevelThreadPool::c_maxThreads);
    }
    // Counted after the pool has been destroyed, so a controller that was run a second time late
    // would still show up.
    for (auto& controller : controllers)
        EXPECT_EQ(controller.runs.load(), 1);
}

} // namespace
