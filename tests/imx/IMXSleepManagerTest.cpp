#include "imx/IMXSleepManager.h"
#include "support/SleepFixture.h"

#include <gtest/gtest.h>

namespace {

class ImxSleep : public SleepFixture {
protected:
    IMXSleepManager m_sleep { m_timers.manager() };
};

TEST_F(ImxSleep, CycleReturnsToFullOnAfterDisplayOff)
{
    for (int expected : { 1, 2, 0, 1 }) {
        m_sleep.goToNextState();
        EXPECT_EQ(m_sleep.getState(), expected);
    }
}

TEST_F(ImxSleep, OnBatteryStandbyTimeLeadsBackToFullOn)
{
    m_power.m_external = false;
    m_sleep.setDimTime(300);
    m_sleep.setDisplayOffTime(600);
    m_sleep.setStandbyTime(900);
    m_sleep.restart();
    started(m_sleep);
    ticks(m_sleep, 600);
    EXPECT_EQ(m_sleep.getState(), SleepManager::SLPMGR_SLEEP);
    EXPECT_EQ(m_host.m_displaySleeps, 1);
    ticks(m_sleep, 300);
    EXPECT_TRUE(m_sleep.isFullOn()) << "no standby state on this platform";
    EXPECT_FALSE(sysroot.exists(SleepManager::c_powerStatePath));
}

TEST_F(ImxSleep, ShutdownCountsOnExternalPowerToo)
{
    m_sleep.setShutdownTime(120);
    m_sleep.restart();
    EXPECT_EQ(m_sleep.getShutdownCountdown(), 120);
    started(m_sleep);
    ticks(m_sleep, 119);
    EXPECT_EQ(m_host.m_shutdowns, 0);
    ticks(m_sleep, 1);
    EXPECT_EQ(m_host.m_shutdowns, 1);
    ticks(m_sleep, 100);
    EXPECT_EQ(m_host.m_shutdowns, 1) << "the countdown stops at 0";
}

TEST_F(ImxSleep, WakeupStringFlagStartsClear)
{
    EXPECT_EQ(m_sleep.m_sendWakeupString, 0);
    EXPECT_TRUE(m_sleep.countsShutdownAlways());
    m_sleep.postWakeup();
}

} // namespace
