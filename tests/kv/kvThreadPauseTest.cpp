#include "kv/kvTask.h"
#include "kv/kvThread.h"
#include "support/KvTestUtil.h"
#include "support/TempSysRoot.h"

#include <gmock/gmock.h>

namespace {

class KvThreadPause : public SysRootTest { };

TEST_F(KvThreadPause, ResumeWakesAParkedThreadAndBothLeaveTheirLine)
{
    std::atomic<KvTid> tid { KV_NO_THREAD };
    std::atomic<bool> done { false };
    std::thread parked([&] {
        tid = kvThreadSelf();
        kvThreadPause(tid);
        done = true;
    });
    ASSERT_TRUE(eventually([&] { return tid.load() != KV_NO_THREAD; }));
    // The node exists from the park on; until then a resume finds nobody.
    EXPECT_TRUE(eventually([&] { return kvThreadResume(tid) == 0; }));
    EXPECT_TRUE(eventually([&] { return done.load(); }));
    parked.join();
    const std::string id = std::to_string(tid.load());
    EXPECT_THAT(sysroot.read("/var/log/threadpause-" + id + ".log"),
        testing::MatchesRegex(
            R"([0-9/]{5} [0-9:]{8}\.[0-9]{2} \[[0-9]+\] kvThreadPause target=)" + id + " map=0x[0-9a-f]+\n"));
    EXPECT_THAT(sysroot.read("/var/log/threadresume-" + id + ".log"),
        testing::HasSubstr("kvThreadResume target=" + id + ", head "));
}

TEST_F(KvThreadPause, ResumeBeforeTheParkIsKeptForIt)
{
    KvTid self = kvThreadSelf();
    kvThreadParkPrepare(self);
    EXPECT_EQ(kvThreadResume(self), 0);
    EXPECT_EQ(kvThreadPause(self), 0); // returns at once
}

TEST_F(KvThreadPause, ResumeOfAThreadWithoutNodeFailsButStillWritesItsLine)
{
    EXPECT_EQ(kvThreadResume(12345), -1);
    EXPECT_THAT(sysroot.read("/var/log/threadresume-12345.log"), testing::HasSubstr("kvThreadResume target=12345"));
}

TEST(KvThreadPauseDeath, PausingAnotherThreadStopsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(kvThreadPause(kvThreadSelf() + 1), "Can't pause someone else!");
}

struct DiffRow {
    const char* name;
    KvTime earlier;
    KvTime later;
    uint32_t ms;
    friend void PrintTo(const DiffRow& row, std::ostream* os) { *os << row.name; }
};

class KvTimeDiff : public ::testing::TestWithParam<DiffRow> { };

TEST_P(KvTimeDiff, CountsMilliseconds)
{
    EXPECT_EQ(kvTimeDiffMs(GetParam().earlier, GetParam().later), GetParam().ms);
}

INSTANTIATE_TEST_SUITE_P(Rows, KvTimeDiff,
    ::testing::Values(DiffRow { "BorrowsANanosecondSecond", { 10, 900000000 }, { 12, 100000000 }, 1200 },
        DiffRow { "LaterBeforeEarlierIsZero", { 12, 100000000 }, { 10, 900000000 }, 0 },
        DiffRow { "SameSecond", { 5, 1000000 }, { 5, 4500000 }, 3 }, DiffRow { "Equal", { 7, 7 }, { 7, 7 }, 0 }),
    RowName());

TEST(KvTask, DelayOfZeroOnlyYields)
{
    // A yield has no length to measure on a loaded machine: the yields only
    // have to come back, and a delay of 0 must not fail as a negative one.
    std::atomic<bool> back { false };
    std::thread yielder([&] {
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(kvTaskDelay(0), 0);
        back = true;
    });
    EXPECT_TRUE(eventually([&] { return back.load(); }, std::chrono::milliseconds(10000)));
    yielder.join();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kvTaskDelay(5), 0);
    EXPECT_GE(elapsedMs(start), 5);
    EXPECT_STREQ(kvTaskNameGet(), "");
}

TEST(KvTask, TimeGetReadsTheWallClock)
{
    KvTime t;
    ASSERT_EQ(kvTimeGet(&t), 0);
    EXPECT_GT(t.seconds, 1600000000u);
    EXPECT_EQ(t.nanoseconds % 1000, 0u);
    EXPECT_EQ(kvTimeGet(nullptr), -1);
}

} // namespace
