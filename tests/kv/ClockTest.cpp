/*
 * Checks that the 64-bit millisecond time keeps rising while its 32-bit tick count wraps, that
 * setting the wall clock is only recorded, and that timeouts expire as set. FakeClock supplies the
 * ticks by hand; the wrap tests read the time after each step and compare it with an earlier
 * reading or a lower bound.
 */
#include "FakeClock.h"
#include "kv/KvTimeout.h"
#include "kv/kvClock.h"
#include "kv/kvHostAction.h"
#include "support/TempSysRoot.h"

#include <climits>

TEST(Clock, RisesAcrossTheSignedWrap)
{
    // The start lies one tick before the largest count. The next ticks are INT32_MAX and then
    // INT32_MIN, so INT32_MIN + 5 is seven ticks after the start.
    FakeClock clock(INT32_MAX - 1);
    const int64_t tick = kvCurrentTimeMsPerTick();
    int64_t before = kvCurrentTimeGet();
    clock.set(INT32_MAX);
    EXPECT_EQ(kvCurrentTimeGet(), before + tick);
    clock.set(INT32_MIN);
    EXPECT_EQ(kvCurrentTimeGet(), before + 2 * tick) << "grows by one tick, not by -2^32 ticks";
    clock.set(INT32_MIN + 5);
    EXPECT_EQ(kvCurrentTimeGet(), before + 7 * tick);
}

TEST(Clock, RisesFromMinusOneToZero)
{
    FakeClock clock(-2);
    int64_t before = kvCurrentTimeGet();
    clock.set(-1);
    int64_t atMinusOne = kvCurrentTimeGet();
    clock.set(0);
    int64_t atZero = kvCurrentTimeGet();
    EXPECT_EQ(atMinusOne, before + kvCurrentTimeMsPerTick());
    EXPECT_EQ(atZero, atMinusOne + kvCurrentTimeMsPerTick());
}

TEST(Clock, CountsEveryWrap)
{
    FakeClock clock(0);
    int64_t last = kvCurrentTimeGet();
    for (int lap = 0; lap < 3; ++lap) {
        // These stops make one full turn of the counter, from 0 through the sign change and back
        // to 0, with no step of 2^31 ticks or more.
        for (int32_t t : { INT32_MAX / 2, INT32_MAX, INT32_MIN, -1, 0 }) {
            clock.set(t);
            int64_t now = kvCurrentTimeGet();
            EXPECT_GE(now, last);
            last = now;
        }
    }
    // Three turns are 3 * 2^32 ticks; the -1 lets the strict comparison accept exactly that time.
    EXPECT_GT(last, (int64_t(3) << 32) * kvCurrentTimeMsPerTick() - 1);
}

TEST(Clock, RealTicksNeverFall)
{
    int64_t last = kvCurrentTimeGet();
    for (int i = 0; i < 1000; ++i) {
        int64_t now = kvCurrentTimeGet();
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_GT(kvCurrentTimeMsPerTick(), 0);
}

TEST(Clock, WallClockReadsLocalTime)
{
    struct tm t = {};
    ASSERT_EQ(kvClockGet(&t), 0);
    // tm_year counts from 1900, so 120 means 2020.
    EXPECT_GE(t.tm_year, 120);
}

TEST_F(SysRootTest, ClockSetIsRecordedNotDone)
{
    time_t before = time(nullptr);
    struct tm t = {};
    t.tm_year = 99; // 31 April 1999 rolls into May
    t.tm_mon = 3;
    t.tm_mday = 31;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    EXPECT_EQ(kvClockSet(&t), 0);
    // The caller's structure is normalised in place, so it agrees with the date in the log.
    EXPECT_EQ(t.tm_mon, 4);
    EXPECT_EQ(t.tm_mday, 1);
    EXPECT_NE(sysroot.read(c_kvHostActionLog).find("1999-05-01 12:00:00"), std::string::npos);
    EXPECT_GE(time(nullptr), before) << "the machine's clock stays as it was";
}

// Expiry is reported once: the call that returns true also stops the timeout.
TEST(Timeout, ZeroDurationExpiresOnce)
{
    FakeClock clock(1000);
    KvTimeout t;
    t.startWithDuration(0);
    EXPECT_TRUE(t.isExpired());
    EXPECT_FALSE(t.isExpired());
    EXPECT_FALSE(t.running());
}

TEST(Timeout, ExpiresWhenItsTimeHasPassed)
{
    FakeClock clock(1000);
    KvTimeout t;
    t.startWithDuration(1000);
    // 990 ms and 10 ms add up to exactly the limit, which already counts as expired.
    clock.advanceMs(990);
    EXPECT_FALSE(t.isExpired());
    clock.advanceMs(10);
    EXPECT_TRUE(t.isExpired());
    EXPECT_FALSE(t.isExpired());
}

TEST(Timeout, WithoutLimitNeverExpiresAlsoAfterMeasuring)
{
    FakeClock clock(1000);
    KvTimeout t;
    t.start();
    clock.advanceMs(5000);
    EXPECT_EQ(t.elapsed(), 5000u);
    clock.advanceMs(INT32_MAX / 2);
    EXPECT_FALSE(t.isExpired());
}

// Asking for the elapsed time must not restart the measurement: 500 and 1500 ms together reach the
// 2000 ms limit.
TEST(Timeout, MeasuringKeepsTheLimit)
{
    FakeClock clock(1000);
    KvTimeout t;
    t.startWithDuration(2000);
    clock.advanceMs(500);
    EXPECT_EQ(t.elapsed(), 500u);
    EXPECT_FALSE(t.isExpired());
    clock.advanceMs(1500);
    EXPECT_TRUE(t.isExpired());
}

TEST(Timeout, StoppedNeverExpires)
{
    FakeClock clock(1000);
    KvTimeout t;
    t.startWithDuration(10);
    t.stop();
    clock.advanceMs(100);
    EXPECT_FALSE(t.isExpired());
}
