// The layer's locks and threads under load: deletions that meet waiters on
// their way out, threads whose owner goes as soon as they have ended. Built a
// second time with ThreadSanitizer (see this folder's CMakeLists.txt), so these
// tests are what the race detector sees: a waiter or a notifier that touches
// memory the other side may already have freed shows there.
#include "kv/CKvThread.h"
#include "kv/KvMutex.h"
#include "kv/kvErrno.h"
#include "support/KvTestUtil.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

namespace {

class LockStress : public SysRootTest { };

// Each round: lockers sleep on a held mutex (with and without limit) and the
// holder deletes it; every locker leaves with 205 and none touches the mutex
// after the delete may have freed it.
TEST_F(LockStress, DeleteMeetsSleepingLockersOnTheirWayOut)
{
    constexpr int c_rounds = 200;
    constexpr int c_lockers = 3;
    int deleted = 0;
    for (int round = 0; round < c_rounds; ++round) {
        KvMutex* m = kvMutexCreate();
        ASSERT_EQ(kvMutexLock(m, -1), 0);
        std::atomic<int> failedWith205 { 0 };
        std::vector<std::thread> lockers;
        for (int i = 0; i < c_lockers; ++i)
            lockers.emplace_back([&, i] {
                if (kvMutexLock(m, i % 2 ? -1 : 30000) == -1 && errno == KV_ERR_DELETED)
                    ++failedWith205;
            });
        ASSERT_TRUE(eventually([&] { return kvMutexWaiterCount(m) == c_lockers; }, std::chrono::milliseconds(10000),
            std::chrono::milliseconds(0)));
        kvMutexDelete(m);
        for (auto& t : lockers)
            t.join();
        deleted += failedWith205;
    }
    EXPECT_EQ(deleted, c_rounds * c_lockers);
}

// Returns from run() at once, so that its end meets the owner's stop.
class Brief : public CKvThread {
public:
    ~Brief() override { stop(); }
    std::atomic<bool> ran { false };

protected:
    void run() override { ran = true; }
};

// Each round: a thread that ends at once and an owner that stops and destroys
// it at once; the end mark and the owner's wait for it meet in every order.
TEST_F(LockStress, ThreadEndMeetsTheOwnersStopAndDestruction)
{
    constexpr int c_rounds = 300;
    int ran = 0;
    for (int round = 0; round < c_rounds; ++round) {
        auto thread = std::make_unique<Brief>();
        thread->start("Brief", -1, 0);
        if (round % 2)
            std::this_thread::yield();
        thread->stop();
        ran += thread->ran ? 1 : 0;
        EXPECT_FALSE(thread->isRunning());
    }
    EXPECT_EQ(ran, c_rounds);
}

} // namespace
