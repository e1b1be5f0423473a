/*
 * Checks a counting semaphore from both sides: what a take returns when it succeeds, times out, is
 * flushed or loses its semaphore to a delete, and what count is left afterwards. Tests that need a
 * sleeping taker poll the waiter count first, so that the give, flush or delete arrives during the
 * wait.
 */
#include "kv/KvSem.h"
#include "kv/kvErrno.h"
#include "support/KvTestUtil.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

class KvSemTest : public ::testing::Test {
protected:
    void TearDown() override { kvSemDelete(s); }
    KvSem* s = kvSemCreate(0);
};

TEST_F(KvSemTest, TimedTakeOnAnEmptySemaphoreGivesUpWith203)
{
    expectTimesOut([this](long ms) { return kvSemTake(s, ms); }, 60);
}

TEST_F(KvSemTest, GiveDuringTheWaitEndsIt)
{
    std::thread giver([this] {
        eventually([this] { return kvSemWaiterCount(s) == 1; });
        kvSemGive(s);
    });
    EXPECT_EQ(kvSemTake(s, 10000), 0);
    giver.join();
    // The give went to the waiting taker, so nothing is left in the count.
    EXPECT_EQ(kvSemValueGet(s), 0);
}

TEST_F(KvSemTest, CountsGivesAndTakes)
{
    EXPECT_EQ(kvSemTake(s, 0), -1);
    kvSemGive(s);
    kvSemGive(s);
    EXPECT_EQ(kvSemValueGet(s), 2);
    EXPECT_EQ(kvSemTake(s, 0), 0);
    // No limit, yet it returns at once because one of the two gives is still unclaimed.
    EXPECT_EQ(kvSemTake(s, -1), 0);
    EXPECT_EQ(kvSemValueGet(s), 0);
}

TEST_F(KvSemTest, FlushWakesWaitersWithoutGivingThemTheCount)
{
    std::atomic<int> rc { 1 };
    // The finite limit keeps the join bounded, as a flush leaves no count to take.
    std::thread waiter([&] { rc = kvSemTake(s, 200); });
    ASSERT_TRUE(eventually([&] { return kvSemWaiterCount(s) == 1; }));
    kvSemFlush(s);
    waiter.join();
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(kvSemValueGet(s), 0);
}

TEST_F(KvSemTest, DeleteWakesEveryWaiterWith205)
{
    std::atomic<int> failed { 0 };
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            // errno belongs to each thread, so it has to be read in the waiter itself.
            if (kvSemTake(s, -1) == -1 && errno == KV_ERR_DELETED)
                ++failed;
        });
    ASSERT_TRUE(eventually([&] { return kvSemWaiterCount(s) == 4; }));
    kvSemDelete(s);
    // Keeps TearDown from deleting it a second time; the four counted waiters have already passed
    // the old pointer to their calls.
    s = nullptr;
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(failed, 4);
}

// A give that comes while the taker is between its last try and its sleep
// must still wake it; a lost wake-up shows as a time-out here, not a hang.
TEST_F(KvSemTest, PingPongLosesNoWakeUp)
{
    constexpr int c_rounds = 20000;
    constexpr long c_lostMs = 5000;
    KvSem* back = kvSemCreate(0);
    std::atomic<int> lost { 0 };
    std::thread partner([&] {
        for (int i = 0; i < c_rounds && lost == 0; ++i) {
            if (kvSemTake(s, c_lostMs) != 0)
                ++lost;
            // Given even after a lost round, so the other side does not sit out its own five
            // seconds as well.
            kvSemGive(back);
        }
    });
    for (int i = 0; i < c_rounds && lost == 0; ++i) {
        kvSemGive(s);
        if (kvSemTake(back, c_lostMs) != 0)
            ++lost;
    }
    partner.join();
    kvSemDelete(back);
    EXPECT_EQ(lost, 0);
}

TEST(KvSem, MissingSemaphoreIsRefused)
{
    // Cleared so that the code checked below must have been set by the take.
    errno = 0;
    EXPECT_EQ(kvSemTake(nullptr, 0), -1);
    EXPECT_EQ(errno, KV_ERR_DELETED);
    EXPECT_EQ(kvSemGive(nullptr), -1);
    EXPECT_EQ(kvSemValueGet(nullptr), -1);
}

} // namespace
