#include "kv/KvMutex.h"
#include "kv/kvErrno.h"
#include "kv/kvThread.h"
#include "support/KvTestUtil.h"
#include "support/TempSysRoot.h"

#include <algorithm>
#include <cerrno>
#include <gmock/gmock.h>
#include <optional>
#include <regex>
#include <vector>

namespace {

class KvMutexTest : public SysRootTest {
protected:
    void TearDown() override { kvMutexDelete(m); }
    KvMutex* m = kvMutexCreate();
};

// Holds the mutex on a thread of its own until released.
class Holder {
public:
    explicit Holder(KvMutex* m)
        : m_thread([this, m] {
            kvMutexLock(m, -1, "holder.cpp", 11, "holdIt", "");
            m_tid = kvThreadSelf();
            m_held = true;
            while (!m_release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            kvMutexUnlock(m);
        })
    {
        eventually([this] { return m_held.load(); });
    }
    ~Holder()
    {
        release();
        m_thread.join();
    }
    void release() { m_release = true; }
    KvTid tid() const { return m_tid; }

private:
    std::atomic<bool> m_held { false };
    std::atomic<bool> m_release { false };
    std::atomic<KvTid> m_tid { KV_NO_THREAD };
    std::thread m_thread;
};

TEST_F(KvMutexTest, OwnerMayTakeItAgainAndUnlocksEachTime)
{
    ASSERT_EQ(kvMutexLock(m, -1), 0);
    EXPECT_EQ(kvMutexLock(m, 0), 0);
    EXPECT_EQ(kvMutexUnlock(m), 0);
    EXPECT_EQ(kvMutexUnlock(m), 0);
    EXPECT_EQ(kvMutexUnlock(m), -1);
}

TEST_F(KvMutexTest, UnlockByAnotherThreadFailsAndTheLockStaysHeld)
{
    ASSERT_EQ(kvMutexLock(m, -1), 0);
    int rc = 0;
    int tryRc = 0;
    std::thread([&] {
        rc = kvMutexUnlock(m);
        tryRc = kvMutexLock(m, 0);
    }).join();
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(tryRc, -1);
    EXPECT_EQ(kvMutexUnlock(m), 0);
}

TEST_F(KvMutexTest, TryOnAMutexHeldElsewhereIsBusy)
{
    Holder holder(m);
    errno = 0;
    EXPECT_EQ(kvMutexLock(m, 0), -1);
    EXPECT_EQ(errno, EBUSY);
}

TEST_F(KvMutexTest, TimedLockGivesUpWith203)
{
    Holder holder(m);
    expectTimesOut([this](long ms) { return kvMutexLock(m, ms); }, 60);
}

TEST_F(KvMutexTest, TimedLockTakesTheMutexWhenReleased)
{
    Holder holder(m);
    std::thread releaser([&] {
        eventually([&] { return kvMutexWaiterCount(m) == 1; });
        holder.release();
    });
    EXPECT_EQ(kvMutexLock(m, 10000), 0);
    EXPECT_EQ(kvMutexUnlock(m), 0);
    releaser.join();
}

TEST_F(KvMutexTest, DeleteWakesASleepingLockerWith205)
{
    ASSERT_EQ(kvMutexLock(m, -1), 0);
    std::atomic<int> rc { 1 };
    std::atomic<int> err { 0 };
    std::thread waiter([&] {
        rc = kvMutexLock(m, 30000);
        err = errno;
    });
    ASSERT_TRUE(eventually([&] { return kvMutexWaiterCount(m) == 1; }));
    kvMutexDelete(m);
    m = nullptr;
    waiter.join();
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(err, KV_ERR_DELETED);
}

// Every sleeper leaves, also those that claim the lock word after the delete
// has marked it.
TEST_F(KvMutexTest, DeleteWakesEverySleepingLocker)
{
    constexpr int c_waiters = 3;
    ASSERT_EQ(kvMutexLock(m, -1), 0);
    std::atomic<int> deleted { 0 };
    std::vector<std::thread> waiters;
    for (int i = 0; i < c_waiters; ++i)
        waiters.emplace_back([&] {
            if (kvMutexLock(m, -1) == -1 && errno == KV_ERR_DELETED)
                ++deleted;
        });
    ASSERT_TRUE(eventually([&] { return kvMutexWaiterCount(m) == c_waiters; }));
    kvMutexDelete(m);
    m = nullptr;
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(deleted, c_waiters);
}

// A waiter gets the mutex only once the owner has let go of every level it took.
TEST_F(KvMutexTest, WaiterTakesTheMutexAfterTheLastOfTheOwnersUnlocks)
{
    ASSERT_EQ(kvMutexLock(m, -1), 0);
    ASSERT_EQ(kvMutexLock(m, -1), 0);
    std::atomic<bool> taken { false };
    std::thread waiter([&] {
        if (kvMutexLock(m, -1) == 0) {
            taken = true;
            kvMutexUnlock(m);
        }
    });
    ASSERT_TRUE(eventually([&] { return kvMutexWaiterCount(m) == 1; }));
    EXPECT_EQ(kvMutexUnlock(m), 0);
    EXPECT_EQ(kvMutexWaiterCount(m), 1); // still held once
    EXPECT_FALSE(taken);
    EXPECT_EQ(kvMutexUnlock(m), 0);
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(kvMutexUnlock(m), -1);
}

// Under contention, with lockers sleeping in the wait gate and unlocks that
// skip it when nobody sleeps: every lock is had, the lock excludes, and no
// waiter stays counted.
TEST_F(KvMutexTest, ContendedLockersLoseNoWakeUpAndExcludeEachOther)
{
    constexpr int c_threads = 4;
    constexpr int c_rounds = 5000;
    constexpr long c_lostMs = 5000;
    long counter = 0; // guarded by m alone
    std::atomic<int> failed { 0 };
    std::vector<std::thread> lockers;
    for (int t = 0; t < c_threads; ++t)
        lockers.emplace_back([&] {
            for (int i = 0; i < c_rounds; ++i) {
                if (kvMutexLock(m, c_lostMs) != 0) {
                    ++failed;
                    continue;
                }
                long seen = counter;
                std::this_thread::yield();
                counter = seen + 1;
                kvMutexUnlock(m);
            }
        });
    for (auto& t : lockers)
        t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(counter, long(c_threads) * c_rounds);
    EXPECT_EQ(kvMutexWaiterCount(m), 0);
}

// A thread that relocks at once after every unlock (as a drawing loop does)
// does not keep a sleeping locker out: once the locker has waited its turn (no
// time at all at this scale), the next unlock hands it the mutex. The hog's
// cycles are the clock, so the bound holds however loaded the machine is; the
// waits are limited ones, which report nothing at this scale.
TEST_F(KvMutexTest, ThreadRelockingWithoutPauseDoesNotKeepAWaiterOut)
{
    ScopedTimeScale noTurnToWait(1e-9);
    constexpr long c_hogCycles = 20000; // the hog's bound: some seconds, when the waiter never gets in
    constexpr int c_waits = 100;
    // Handed over at the first unlock after the waiter queued; the rest is for
    // the waiter being preempted before it has queued.
    constexpr long c_cyclesPerWait = 10;
    // Held much longer than a woken waiter takes to run, as a drawing pass is.
    constexpr int c_workPerHold = 100000;
    constexpr long c_limitMs = 600000;
    std::atomic<long> cycles { 0 };
    std::atomic<bool> waiterDone { false };
    std::atomic<bool> hogDone { false };
    std::thread hog([&] {
        volatile unsigned work = 0;
        for (long i = 0; i < c_hogCycles && !waiterDone; ++i) {
            if (kvMutexLock(m, c_limitMs) != 0)
                break;
            for (int k = 0; k < c_workPerHold; ++k)
                work = work + 1;
            cycles.store(i + 1, std::memory_order_relaxed);
            kvMutexUnlock(m);
        }
        hogDone = true;
    });
    int got = 0;
    long worst = 0;
    for (long seen = 0; got < c_waits; ++got) {
        // The hog has had the mutex since the last lock: each lock meets it anew.
        while (cycles.load() == seen && !hogDone)
            std::this_thread::yield();
        const long before = cycles.load();
        if (kvMutexLock(m, c_limitMs) != 0)
            break;
        seen = cycles.load();
        worst = std::max(worst, seen - before);
        kvMutexUnlock(m);
    }
    waiterDone = true;
    hog.join();
    EXPECT_EQ(got, c_waits);
    EXPECT_LE(worst, c_cyclesPerWait) << "the hog's cycles while the waiter waited";
}

TEST_F(KvMutexTest, LockerUnderSourceLocationIsRecordedAsOwner)
{
    {
        KvMutexLocker lock(m);
        ASSERT_TRUE(lock.locked());
    }
    EXPECT_EQ(kvMutexLock(m, 0), 0); // released by the locker
    EXPECT_EQ(kvMutexUnlock(m), 0);
}

// Whether a thread other than the caller finds the mutex held.
bool heldForOthers(KvMutex* m)
{
    int rc = 0;
    std::thread([&] {
        rc = kvMutexLock(m, 0);
        if (rc == 0)
            kvMutexUnlock(m);
    }).join();
    return rc != 0;
}

// How a locker takes the mutex and what becomes of it. Where the row holds the
// mutex by hand beforehand, a locker that let go twice would free it early.
struct LockerRow {
    const char* name;
    long limitMs; // -1: the constructor without limit
    enum class Other { None, Holds, LetsGoWhileWaited } other;
    bool heldByHand; // the test's thread holds the mutex once already
    enum class End { Scope, Moved, MoveAssigned, UnlockedEarly } end;
    bool locked;
    int lockErrno; // when not locked
    friend void PrintTo(const LockerRow& row, std::ostream* os) { *os << row.name; }
};

class KvMutexLockerTable : public KvMutexTest, public ::testing::WithParamInterface<LockerRow> { };

TEST_P(KvMutexLockerTable, TakesAndLetsGoOnce)
{
    const LockerRow& row = GetParam();
    if (row.heldByHand) {
        ASSERT_EQ(kvMutexLock(m, -1), 0);
    }
    std::optional<Holder> holder;
    std::thread releaser;
    if (row.other != LockerRow::Other::None) {
        holder.emplace(m);
        if (row.other == LockerRow::Other::LetsGoWhileWaited)
            releaser = std::thread([&] {
                eventually([&] { return kvMutexWaiterCount(m) == 1; });
                holder->release();
            });
    }
    {
        errno = 0;
        std::optional<KvMutexLocker> lock;
        if (row.limitMs < 0)
            lock.emplace(m);
        else
            lock.emplace(m, row.limitMs);
        const int lockErrno = errno;
        if (releaser.joinable())
            releaser.join();
        ASSERT_EQ(lock->locked(), row.locked);
        if (!row.locked) {
            EXPECT_EQ(lockErrno, row.lockErrno);
        }
        holder.reset(); // the holder's own hold ends here
        EXPECT_EQ(heldForOthers(m), row.locked || row.heldByHand);
        switch (row.end) {
        case LockerRow::End::Scope:
            break;
        case LockerRow::End::Moved: {
            KvMutexLocker taker(std::move(*lock));
            EXPECT_FALSE(lock->locked());
            EXPECT_EQ(taker.locked(), row.locked);
            lock.reset(); // the moved-from locker releases nothing
            EXPECT_EQ(heldForOthers(m), row.locked || row.heldByHand);
            break; // the taker lets go here
        }
        case LockerRow::End::MoveAssigned: {
            KvMutexLocker taker(m, 0); // a hold of its own, released by the assignment
            ASSERT_TRUE(taker.locked());
            taker = std::move(*lock);
            EXPECT_FALSE(lock->locked());
            EXPECT_EQ(taker.locked(), row.locked);
            lock.reset();
            EXPECT_EQ(heldForOthers(m), row.locked || row.heldByHand);
            break;
        }
        case LockerRow::End::UnlockedEarly:
            lock->unlock();
            EXPECT_FALSE(lock->locked());
            EXPECT_EQ(heldForOthers(m), row.heldByHand);
            break;
        }
    }
    // Every locker is gone: only the hand's hold is left.
    EXPECT_EQ(heldForOthers(m), row.heldByHand);
    if (row.heldByHand) {
        EXPECT_EQ(kvMutexUnlock(m), 0);
    }
    EXPECT_EQ(kvMutexUnlock(m), -1);
}

using Other = LockerRow::Other;
using End = LockerRow::End;
INSTANTIATE_TEST_SUITE_P(Rows, KvMutexLockerTable,
    ::testing::Values(LockerRow { "TakenWithoutLimit", -1, Other::None, false, End::Scope, true, 0 },
        LockerRow { "TakenWithinTheLimit", 1000, Other::None, false, End::Scope, true, 0 },
        LockerRow { "TakenAgainByItsHolder", 0, Other::None, true, End::Scope, true, 0 },
        LockerRow { "TakenWhenTheOtherLetsGo", 60000, Other::LetsGoWhileWaited, false, End::Scope, true, 0 },
        LockerRow { "TimedOutWhileHeldElsewhere", 60, Other::Holds, false, End::Scope, false, 203 },
        LockerRow { "TryFailsWhileHeldElsewhere", 0, Other::Holds, false, End::Scope, false, EBUSY },
        LockerRow { "ReleasedAtScopeEndOnce", -1, Other::None, true, End::Scope, true, 0 },
        LockerRow { "MovedAndReleasedOnceByTheTaker", -1, Other::None, true, End::Moved, true, 0 },
        LockerRow { "MoveAssignedAndReleasedOnce", -1, Other::None, true, End::MoveAssigned, true, 0 },
        LockerRow { "TimedOutLockerMovedHoldsNothing", 60, Other::Holds, false, End::Moved, false, 203 },
        LockerRow { "UnlockedEarlyAndNotAgain", 1000, Other::None, true, End::UnlockedEarly, true, 0 }),
    RowName());

// A waiter without limit reports after every slice and feeds the watchdog once
// it has waited longer than the watchdog limit; the holder lets go when the
// report named in the row appears.
struct ExcessiveWaitRow {
    const char* name;
    int releaseAtS; // the holder lets go once a report has counted this many seconds
    friend void PrintTo(const ExcessiveWaitRow& row, std::ostream* os) { *os << row.name; }
};

class KvMutexExcessiveWait : public KvMutexTest, public ::testing::WithParamInterface<ExcessiveWaitRow> { };

TEST_P(KvMutexExcessiveWait, ReportsEverySliceAndFeedsTheWatchdogPastTheLimit)
{
    ScopedTimeScale fast(0.001); // a 20 s slice takes 20 ms
    FifoReader watchdog(sysroot.path("/tmp/WdMonitorPipe"));
    ASSERT_TRUE(watchdog.open());
    const KvTid holderTid = kvThreadSelf();
    ASSERT_EQ(kvMutexLock(m, -1), 0);

    std::atomic<KvTid> waiterTid { KV_NO_THREAD };
    std::atomic<int> rc { 1 };
    testing::internal::CaptureStdout();
    std::thread waiter([&] {
        waiterTid = kvThreadSelf();
        rc = kvMutexLock(m, -1, "waiter.cpp", 77, "void waitForIt()", "the waiter");
        kvMutexUnlock(m);
    });
    ASSERT_TRUE(eventually([&] { return waiterTid.load() != KV_NO_THREAD; }));
    const std::string report = "/var/log/mutexExcessiveWaitTid" + std::to_string(waiterTid.load()) + ".log";
    auto waited = [&] {
        std::smatch m;
        std::string text = sysroot.read(report);
        return std::regex_search(text, m, std::regex(R"(Excessive wait \((\d+)s\))")) ? std::stoi(m[1]) : 0;
    };
    bool seen = eventually([&] { return waited() >= GetParam().releaseAtS; });
    kvMutexUnlock(m);
    waiter.join();
    const std::string lastReport = sysroot.read(report);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(seen) << "no report of " << GetParam().releaseAtS << " s";
    EXPECT_EQ(rc, 0);

    // Reports at 20, 40, ... seconds, each naming waiter and owner.
    std::regex line(R"(kvMutexLock: Excessive wait \((\d+)s\) for Mutex\[0x[0-9a-f]+\], File\[waiter\.cpp\], )"
                    R"(Line\[77\], Func\[void waitForIt\(\)\], Desc\[the waiter\], owner\[(\d+)\],oFunc\[([^\]]*)\],)"
                    R"(oFile\[([^\]]*)\],oLine\[(\d+)\])");
    int expected = 20;
    int pastLimit = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ(std::stoi((*it)[1]), expected);
        EXPECT_EQ((*it)[2], std::to_string(holderTid));
        EXPECT_THAT((*it)[3].str(), testing::HasSubstr("ReportsEverySliceAndFeedsTheWatchdogPastTheLimit"));
        EXPECT_THAT((*it)[4].str(), testing::HasSubstr("KvMutexTest.cpp"));
        pastLimit += expected > 160 ? 1 : 0;
        expected += 20;
    }
    EXPECT_GT(expected, GetParam().releaseAtS) << out;
    // Each report past 160 s follows one "F\n" to the watchdog, and none comes before.
    EXPECT_TRUE(eventually([&] { return watchdog.data().size() >= 2u * pastLimit; }, std::chrono::milliseconds(2000)));
    std::string fed;
    for (int i = 0; i < pastLimit; ++i)
        fed += "F\n";
    EXPECT_EQ(watchdog.data(), fed);

    // The file holds the latest report and its stack trace.
    EXPECT_THAT(lastReport, testing::HasSubstr("owner[" + std::to_string(holderTid) + "]"));
    EXPECT_THAT(lastReport, testing::HasSubstr("Func[void waitForIt()]"));
    EXPECT_GE(std::count(lastReport.begin(), lastReport.end(), '\n'), 3);
}

INSTANTIATE_TEST_SUITE_P(Rows, KvMutexExcessiveWait,
    ::testing::Values(
        ExcessiveWaitRow { "HeldPastTwoSlices", 40 }, ExcessiveWaitRow { "HeldPastTheWatchdogLimit", 200 }),
    RowName());

} // namespace
