#include "kv/KvSem.h"
#include "kv/kvErrno.h"
#include "kv/kvThread.h"
#include "support/KvTestUtil.h"
#include "support/TempSysRoot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gmock/gmock.h>
#include <optional>
#include <sched.h>

namespace {

// What a spawned thread saw of itself, reported through the scheduler calls.
struct Seen {
    KvSem* go = kvSemCreate(0);
    KvSem* done = kvSemCreate(0);
    int policy = -1;
    int priority = -1;
    size_t stack = 0;
    ~Seen()
    {
        kvSemDelete(go);
        kvSemDelete(done);
    }
};

int observe(KvArg seenArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg)
{
    auto* seen = reinterpret_cast<Seen*>(seenArg);
    kvSemTake(seen->go, -1);
    sched_param param {};
    sched_getparam(0, &param);
    seen->policy = sched_getscheduler(0);
    seen->priority = param.sched_priority;
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &seen->stack);
    pthread_attr_destroy(&attr);
    kvSemGive(seen->done);
    return 0;
}

// Runs the observing thread to its end and returns what it saw.
bool collect(Seen& seen)
{
    kvSemGive(seen.go);
    return kvSemTake(seen.done, 10000) == 0;
}

// Whether this process may give threads a real-time policy.
std::optional<std::string> fifoRefused()
{
    int err = 0;
    std::thread([&] {
        sched_param p {};
        p.sched_priority = 1;
        err = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
    }).join();
    if (err == 0)
        return std::nullopt;
    return std::string("SCHED_FIFO refused here: ") + std::strerror(err);
}

class KvThreadSpawnTest : public SysRootTest {
protected:
    int inheritedPolicy() const { return sched_getscheduler(0); }
};

struct PriorityRow {
    const char* name;
    int layerPriority;
    bool realTime;
    int linuxPriority; // for real-time rows
    int errnoAfter;
    friend void PrintTo(const PriorityRow& row, std::ostream* os) { *os << row.name; }
};

class KvThreadPriority : public KvThreadSpawnTest, public ::testing::WithParamInterface<PriorityRow> { };

TEST_P(KvThreadPriority, SpawnAppliesTheMappedPriority)
{
    const PriorityRow& row = GetParam();
    if (row.realTime)
        if (auto why = fifoRefused())
            GTEST_SKIP() << *why;
    Seen seen;
    errno = 0;
    KvTid tid = kvThreadSpawn("PriorityProbe", row.layerPriority, 0, observe, reinterpret_cast<KvArg>(&seen));
    ASSERT_NE(tid, KV_NO_THREAD);
    EXPECT_EQ(errno, row.errnoAfter);
    if (row.realTime) {
        int back = -1;
        EXPECT_EQ(kvThreadGetPriority(tid, &back), 0);
        EXPECT_EQ(back, ((99 - row.linuxPriority) * 256) / 99);
    }
    ASSERT_TRUE(collect(seen)); // the thread runs in every row
    if (row.realTime) {
        EXPECT_EQ(seen.policy, SCHED_FIFO);
        EXPECT_EQ(seen.priority, row.linuxPriority);
    } else {
        EXPECT_EQ(seen.policy, inheritedPolicy());
    }
    std::string log = sysroot.read("/var/log/threads.log");
    EXPECT_THAT(log,
        testing::HasSubstr("kvThreadSpawn: Spawned Thread [PriorityProbe] (tid = " + std::to_string(tid)
            + "); Linux Priority = " + std::to_string(row.realTime ? row.linuxPriority : 0) + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Rows, KvThreadPriority,
    ::testing::Values(PriorityRow { "MostUrgent", 0, true, 99, 0 }, PriorityRow { "LeastUrgent", 255, true, 1, 0 },
        PriorityRow { "Middle", 128, true, 50, 0 }, PriorityRow { "Inherited", -1, false, 0, 0 },
        PriorityRow { "OutOfRangeStillRuns", 256, false, 0, KV_ERR_PRIORITY }),
    RowName());

TEST_F(KvThreadSpawnTest, EverySpawnLeavesTwoLinesInTheThreadRecord)
{
    std::vector<KvTid> tids;
    std::vector<std::unique_ptr<Seen>> seen;
    for (int i = 0; i < 3; ++i) {
        seen.push_back(std::make_unique<Seen>());
        tids.push_back(kvThreadSpawn("Recorded", -1, 0, observe, reinterpret_cast<KvArg>(seen.back().get())));
        ASSERT_NE(tids.back(), KV_NO_THREAD);
    }
    for (auto& s : seen)
        ASSERT_TRUE(collect(*s));
    std::string log = sysroot.read("/var/log/threads.log");
    for (KvTid tid : tids) {
        std::string id = std::to_string(tid);
        EXPECT_THAT(log,
            testing::ContainsRegex("\\[[0-9]+\\] kvThreadSpawn: Spawned Thread \\[Recorded\\] \\(tid = " + id
                + "\\); Linux Priority = 0\n"));
        EXPECT_THAT(log,
            testing::ContainsRegex(
                "New thread, tid = " + id + " / PID = " + std::to_string(getpid()) + " / LWP id = [0-9]+\n"));
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6);
}

struct StackRow {
    const char* name;
    const char* defaultVariable; // null: unset
    int stackSize;
    const char* reported;
    friend void PrintTo(const StackRow& row, std::ostream* os) { *os << row.name; }
};

class KvThreadStack : public KvThreadSpawnTest, public ::testing::WithParamInterface<StackRow> {
protected:
    void SetUp() override
    {
        if (const char* v = std::getenv("KV_DEFAULT_STACKSIZE"))
            m_saved = v;
        if (GetParam().defaultVariable)
            setenv("KV_DEFAULT_STACKSIZE", GetParam().defaultVariable, 1);
        else
            unsetenv("KV_DEFAULT_STACKSIZE");
    }
    void TearDown() override
    {
        if (m_saved)
            setenv("KV_DEFAULT_STACKSIZE", m_saved->c_str(), 1);
        else
            unsetenv("KV_DEFAULT_STACKSIZE");
    }

private:
    std::optional<std::string> m_saved;
};

TEST_P(KvThreadStack, ReportsTheFigureAndRunsDetachedOnTheDefaultStack)
{
    Seen seen;
    testing::internal::CaptureStdout();
    KvTid tid = kvThreadSpawn("StackProbe", -1, GetParam().stackSize, observe, reinterpret_cast<KvArg>(&seen));
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(tid, KV_NO_THREAD);
    ASSERT_TRUE(collect(seen));
    EXPECT_THAT(out,
        testing::HasSubstr(std::string("kvThreadSpawn StackProbe ss:") + GetParam().reported
            + " p:-1 tid:" + std::to_string(tid) + "\n"));
    EXPECT_GT(seen.stack, 256u * 1024u); // the platform default, not the figure
}

INSTANTIATE_TEST_SUITE_P(Rows, KvThreadStack,
    ::testing::Values(StackRow { "BuiltInDefault", nullptr, 0, "65536" },
        StackRow { "DefaultFromTheEnvironment", "131072", 0, "131072" },
        StackRow { "OwnFigure", nullptr, 10000, "10000" }),
    RowName());

TEST_F(KvThreadSpawnTest, JoinableThreadGetsItsStackAndCanBeJoined)
{
    Seen seen;
    KvTid tid = kvThreadSpawnJoinable("JoinProbe", -1, 262144, observe, reinterpret_cast<KvArg>(&seen));
    ASSERT_NE(tid, KV_NO_THREAD);
    ASSERT_TRUE(collect(seen));
    EXPECT_EQ(kvThreadJoin(tid, nullptr), 0);
    EXPECT_EQ(seen.stack, 262144u);
}

TEST_F(KvThreadSpawnTest, CreateStoresTheId)
{
    Seen seen;
    KvTid tid = KV_NO_THREAD;
    EXPECT_EQ(kvThreadCreate(observe, "CreateProbe", -1, 0, reinterpret_cast<KvArg>(&seen), &tid), 0);
    EXPECT_NE(tid, KV_NO_THREAD);
    ASSERT_TRUE(collect(seen));
}

TEST_F(KvThreadSpawnTest, MissingEntryFails)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(kvThreadSpawn("NoEntry", -1, 0, nullptr), KV_NO_THREAD);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("kvThreadSpawn Failed to spawn [NoEntry]"));
}

TEST(KvThreadSetPriority, OutOfRangeIsRefusedWith202)
{
    errno = 0;
    EXPECT_EQ(kvThreadSetPriority(kvThreadSelf(), -2), -1);
    EXPECT_EQ(errno, KV_ERR_PRIORITY);
    EXPECT_EQ(kvThreadSetPriority(kvThreadSelf(), -1), 0);
}

} // namespace
