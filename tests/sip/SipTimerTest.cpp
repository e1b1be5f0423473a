// The stack's timer list on a driven clock: whole-second steps, order of
// equal expiries, cancelling, and the 32-bit wrap.
#include "sip/ztsip_service.h"
#include "sip/ztsip_tmr.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

uint32_t s_now = 0;
uint32_t drivenClock()
{
    return s_now;
}

std::vector<std::string> s_fired;
void record(void* context, uint32_t tag, uint32_t duration)
{
    s_fired.push_back(
        std::string(static_cast<const char*>(context)) + ":" + std::to_string(tag) + ":" + std::to_string(duration));
}

class SipTimer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ztsip_module_init();
        ztsip_tmr_set_clock(drivenClock);
        s_fired.clear();
    }
    void TearDown() override
    {
        ztsip_tmr_init();
        ztsip_tmr_set_clock(nullptr);
    }
    // The time of day in whole seconds: every reading is a multiple of 1000.
    static void at(uint32_t ms)
    {
        s_now = ms;
        ztsip_tmr_expiry();
    }
};

TEST_F(SipTimer, SubSecondTimerFiresOnTheNextWholeSecond)
{
    s_now = 7000;
    ztsip_tmr_start(const_cast<char*>("a"), 1, 500, record);
    at(7000);
    EXPECT_TRUE(s_fired.empty());
    at(8000);
    EXPECT_EQ(s_fired, std::vector<std::string>({ "a:1:500" }));
    EXPECT_EQ(ztsip_tmr_count(), 0);
}

TEST_F(SipTimer, EqualExpiriesFireInTheOrderStarted)
{
    s_now = 1000;
    ztsip_tmr_start(const_cast<char*>("late"), 1, 3000, record);
    ztsip_tmr_start(const_cast<char*>("first"), 2, 2000, record);
    ztsip_tmr_start(const_cast<char*>("second"), 3, 2000, record);
    s_now = 2000;
    ztsip_tmr_start(const_cast<char*>("third"), 4, 1000, record);
    at(3000);
    EXPECT_EQ(s_fired, std::vector<std::string>({ "first:2:2000", "second:3:2000", "third:4:1000" }));
    at(4000);
    EXPECT_EQ(s_fired.back(), "late:1:3000");
}

TEST_F(SipTimer, CancelledTimerNeverFires)
{
    s_now = 0;
    ztsip_tmr* a = ztsip_tmr_start(const_cast<char*>("a"), 1, 1000, record);
    ztsip_tmr_start(const_cast<char*>("b"), 2, 1000, record);
    ztsip_tmr_cancel(a);
    ztsip_tmr_cancel(nullptr);
    at(1000);
    EXPECT_EQ(s_fired, std::vector<std::string>({ "b:2:1000" }));
}

TEST_F(SipTimer, TimerStartedFromACallbackWaitsForItsOwnExpiry)
{
    s_now = 0;
    ztsip_tmr_start(
        nullptr, 1, 1000, [](void*, uint32_t, uint32_t) { ztsip_tmr_start(const_cast<char*>("again"), 2, 0, record); });
    at(1000);
    // A 0 ms timer started during the check is due at once, in the same check.
    EXPECT_EQ(s_fired, std::vector<std::string>({ "again:2:0" }));
}

TEST_F(SipTimer, WrappedExpiryWaitsForTheClockToWrap)
{
    s_now = 0xFFFFF000u; // 4096 ms before the wrap
    ztsip_tmr_start(const_cast<char*>("wrapped"), 1, 10000, record);
    at(0xFFFFF800u);
    EXPECT_TRUE(s_fired.empty()) << "a marked timer must not fire before the wrap";
    at(5000);
    EXPECT_TRUE(s_fired.empty());
    at(6000);
    EXPECT_EQ(s_fired, std::vector<std::string>({ "wrapped:1:10000" }));
}

TEST_F(SipTimer, WrappedTimerDoesNotHoldBackDueOnes)
{
    s_now = 0xFFFFE000u;
    ztsip_tmr_start(const_cast<char*>("wrapped"), 1, 20000, record);
    ztsip_tmr_start(const_cast<char*>("due"), 2, 1000, record);
    at(0xFFFFF000u);
    EXPECT_EQ(s_fired, std::vector<std::string>({ "due:2:1000" }));
}

TEST_F(SipTimer, TimersLeftFromBeforeTheWrapFireWhenItComes)
{
    s_now = 0xFFFFE000u;
    ztsip_tmr_start(const_cast<char*>("wrapped"), 1, 30000, record);
    ztsip_tmr_start(const_cast<char*>("old"), 2, 7000, record); // due just before the wrap
    at(0xFFFFE000u);
    // The clock passes the wrap without a check in between.
    at(1000);
    EXPECT_EQ(s_fired, std::vector<std::string>({ "old:2:7000" }));
    // The marks were cleared: the wrapped timer now counts in the new round.
    ASSERT_NE(ztsip_tmr_head(), nullptr);
    EXPECT_EQ(ztsip_tmr_head()->wrap, 0);
    at(0x7000u);
    EXPECT_EQ(s_fired.back(), "wrapped:1:30000");
}

TEST_F(SipTimer, TheDefaultClockIsTheTimeOfDayInWholeSeconds)
{
    ztsip_tmr_set_clock(nullptr);
    time_t before = std::time(nullptr);
    uint32_t clock = ztsip_tmr_clock();
    time_t after = std::time(nullptr);
    EXPECT_TRUE(clock == (uint32_t)((uint64_t)before * 1000u) || clock == (uint32_t)((uint64_t)after * 1000u));
}

} // namespace
