#include "kv/KvCond.h"
#include "kv/kvErrno.h"
#include "support/KvTestUtil.h"
#include "support/TempSysRoot.h"

#include <cerrno>
#include <vector>

namespace {

class KvCondTest : public SysRootTest {
protected:
    void TearDown() override
    {
        kvCondDelete(c);
        kvMutexDelete(m);
    }
    KvMutex* m = kvMutexCreate();
    KvCond* c = kvCondCreate();
};

// Waiters wait for a generation to change, round after round; every broadcast
// must wake every one of them, also when more wait than the condition has places.
struct BroadcastRow {
    const char* name;
    int waiters;
    friend void PrintTo(const BroadcastRow& row, std::ostream* os) { *os << row.name; }
};

class KvCondBroadcast : public KvCondTest, public ::testing::WithParamInterface<BroadcastRow> { };

TEST_P(KvCondBroadcast, LosesNoWaiter)
{
    const int n = GetParam().waiters;
    constexpr int rounds = 8;
    int generation = 0;
    int arrived = 0;
    int woken = 0;
    std::atomic<bool> abort { false };
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&] {
            for (int r = 0; r < rounds && !abort; ++r) {
                kvMutexLock(m, -1);
                int mine = generation;
                ++arrived;
                while (generation == mine && !abort)
                    kvCondWait(c, m);
                ++woken;
                kvMutexUnlock(m);
            }
        });
    auto locked = [&](auto read) {
        kvMutexLock(m, -1);
        auto v = read();
        kvMutexUnlock(m);
        return v;
    };
    for (int r = 0; r < rounds; ++r) {
        bool all = eventually([&] { return locked([&] { return arrived == n * (r + 1); }); });
        ASSERT_TRUE(all) << "round " << r;
        kvMutexLock(m, -1);
        ++generation;
        EXPECT_EQ(kvCondBroadcast(c), 0);
        kvMutexUnlock(m);
        bool awake = eventually([&] { return locked([&] { return woken == n * (r + 1); }); });
        if (!awake) {
            abort = true;
            while (!eventually([&] { return locked([&] { return woken == arrived; }); }, std::chrono::milliseconds(20)))
                kvCondBroadcast(c);
        }
        ASSERT_TRUE(awake) << "round " << r << ": " << locked([&] { return woken; }) << " woken";
    }
    for (auto& t : threads)
        t.join();
}

INSTANTIATE_TEST_SUITE_P(Rows, KvCondBroadcast,
    ::testing::Values(BroadcastRow { "TwentyWaiters", 20 }, BroadcastRow { "MoreThanItsPlaces", 26 }), RowName());

TEST_F(KvCondTest, WaitWithoutHoldingTheMutexFailsAndLeavesNoPlaceTaken)
{
    EXPECT_EQ(kvCondWait(c, m), -1);
    // A later waiter is woken normally.
    std::atomic<bool> done { false };
    bool flag = false;
    std::thread waiter([&] {
        kvMutexLock(m, -1);
        while (!flag)
            kvCondWait(c, m);
        kvMutexUnlock(m);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kvMutexLock(m, -1);
    flag = true;
    kvCondBroadcast(c);
    kvMutexUnlock(m);
    EXPECT_TRUE(eventually([&] { return done.load(); }));
    waiter.join();
}

TEST_F(KvCondTest, MissingArgumentsAreRefusedWith205)
{
    errno = 0;
    EXPECT_EQ(kvCondWait(nullptr, m), -1);
    EXPECT_EQ(errno, KV_ERR_DELETED);
    errno = 0;
    EXPECT_EQ(kvCondWait(c, nullptr), -1);
    EXPECT_EQ(errno, KV_ERR_DELETED);
    errno = 0;
    EXPECT_EQ(kvCondBroadcast(nullptr), -1);
    EXPECT_EQ(errno, KV_ERR_DELETED);
}

TEST_F(KvCondTest, DeleteResumesTheWaiters)
{
    std::atomic<int> rc { 1 };
    std::atomic<bool> registered { false };
    std::thread waiter([&] {
        kvMutexLock(m, -1);
        registered = true;
        rc = kvCondWait(c, m);
        kvMutexUnlock(m);
    });
    ASSERT_TRUE(eventually([&] { return registered.load(); }));
    kvMutexLock(m, -1); // the waiter is parked once it has let go of the mutex
    kvMutexUnlock(m);
    kvCondDelete(c);
    c = nullptr;
    waiter.join();
    EXPECT_EQ(rc, 0);
}

} // namespace
