/*
 * Drives a SleepManager through dimming, display off, standby and shutdown, and checks its state,
 * the calls counted by m_host and the files under sysroot. Two clocks matter: ticks() moves the
 * idle states and the shutdown countdown, while advance() moves the millisecond timers that repeat
 * standby requests and pings. Idle tests set their times, call restart(), usually get past the
 * startup ticks with started(), and then count ticks. A standby request needs startSleepManager()
 * and no open suspend; the answer arrives through handleStandbyResponse() and shows in the power
 * file.
 */
#include "support/LineCollector.h"
#include "support/SleepFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class Sleep : public SleepFixture {
protected:
    // Takes the timer manager of the base fixture, so it belongs in the derived class: the base is
    // constructed before it and destroyed after it.
    SleepManager m_sleep { m_timers.manager() };
};

TEST_F(Sleep, StateNames)
{
    EXPECT_STREQ(SleepManager::stateName(0), "SLPMGR_FULL_ON");
    EXPECT_STREQ(SleepManager::stateName(4), "SLPMGR_HIBERNATE");
    EXPECT_STREQ(SleepManager::stateName(5), "");
    EXPECT_STREQ(SleepManager::stateName(-1), "");
}

// Both times count from the end of the startup delay, not from the previous state: display off
// comes at tick 600, 300 ticks after dimming. Each limit is checked one tick early and then on the
// tick itself.
TEST_F(Sleep, DimsThenTurnsTheDisplayOffAfterTheStartupDelay)
{
    m_sleep.setDimTime(300);
    m_sleep.setDisplayOffTime(600);
    m_sleep.restart();
    started(m_sleep);
    EXPECT_EQ(m_sleep.getTickCount(), 0) << "the first 60 ticks do nothing";
    ticks(m_sleep, 299);
    EXPECT_TRUE(m_sleep.isFullOn());
    ticks(m_sleep, 1);
    EXPECT_TRUE(m_sleep.isAutoDimmed());
    ticks(m_sleep, 299);
    EXPECT_EQ(m_host.m_displaySleeps, 0);
    ticks(m_sleep, 1);
    EXPECT_EQ(m_sleep.getState(), SleepManager::SLPMGR_SLEEP);
    EXPECT_EQ(m_host.m_displaySleeps, 1);
    ticks(m_sleep, 1000);
    EXPECT_EQ(m_sleep.getState(), SleepManager::SLPMGR_SLEEP) << "no standby time, no standby";
}

// Display off is reached by way of dimming, so without a dim time the 600 has no effect either.
// The 2000 ticks include the startup delay and still go far past 600.
TEST_F(Sleep, DimTimeZeroStaysFullyOn)
{
    m_sleep.setDisplayOffTime(600);
    m_sleep.restart();
    ticks(m_sleep, 2000);
    EXPECT_TRUE(m_sleep.isFullOn());
    EXPECT_EQ(m_host.m_displaySleeps, 0);
}

TEST_F(Sleep, OnBatteryDisplayOffLeadsToStandbyState)
{
    m_power.m_external = false;
    m_sleep.setDimTime(5);
    m_sleep.setDisplayOffTime(10);
    m_sleep.setStandbyTime(20);
    m_sleep.restart();
    started(m_sleep);
    ticks(m_sleep, 20);
    EXPECT_EQ(m_sleep.getState(), SleepManager::SLPMGR_STANDBY);
    m_power.m_external = true;
    ticks(m_sleep, 1);
    EXPECT_TRUE(m_sleep.isFullOn()) << "external power leaves the standby state";
}

// The 15 counts from the same start as the display-off time of 10, so standby follows 5 ticks
// after the display goes off. Entering it also sends a request and starts the timer that waits for
// the answer.
TEST_F(Sleep, SleepToStandbyTimeAsksTheMaster)
{
    m_sleep.startSleepManager();
    m_sleep.setDimTime(5);
    m_sleep.setDisplayOffTime(10);
    m_sleep.setSleepToStandbyTime(15);
    m_sleep.restart();
    started(m_sleep);
    ticks(m_sleep, 15);
    EXPECT_EQ(m_sleep.getState(), SleepManager::SLPMGR_STANDBY);
    EXPECT_TRUE(m_sleep.isStandbyRequested());
    EXPECT_TRUE(m_sleep.isTimerRunning(SleepManager::c_standbyRequestTimer));
}

TEST_F(Sleep, TimeoutDisabledOnExternalPowerHoldsTheState)
{
    m_host.m_panelTimeoutDisabled = true;
    m_sleep.setDimTime(5);
    m_sleep.restart();
    started(m_sleep);
    ticks(m_sleep, 10);
    EXPECT_TRUE(m_sleep.isFullOn());
    m_power.m_external = false;
    ticks(m_sleep, 5);
    EXPECT_TRUE(m_sleep.isAutoDimmed());
}

TEST_F(Sleep, SuspendsAreCountedAndHoldTheMachine)
{
    m_sleep.setDimTime(10);
    m_sleep.restart();
    started(m_sleep);
    ticks(m_sleep, 5);
    m_sleep.suspendSleep(SleepManager::SUSPEND_TOUCH);
    m_sleep.suspendSleep(SleepManager::SUSPEND_TOUCH);
    EXPECT_EQ(m_sleep.getTickCount(), 0) << "a touch restarts the machine";
    ticks(m_sleep, 100);
    EXPECT_TRUE(m_sleep.isFullOn());
    m_sleep.resumeSleep(SleepManager::SUSPEND_TOUCH);
    EXPECT_FALSE(m_sleep.isSleepAllowed()) << "two suspends need two resumes";
    EXPECT_EQ(m_sleep.getSuspendCount(), 1);
    m_sleep.resumeSleep(SleepManager::SUSPEND_TOUCH);
    EXPECT_TRUE(m_sleep.isSleepAllowed());
    // One resume more than there were suspends. The count stays at 0; at -1, the next suspend
    // would only bring it back to 0.
    m_sleep.resumeSleep(SleepManager::SUSPEND_TOUCH);
    EXPECT_EQ(m_sleep.getSuspendCount(), 0);
    ticks(m_sleep, 10);
    EXPECT_TRUE(m_sleep.isAutoDimmed());
}

TEST_F(Sleep, BrightnessFollowsSettingsAndDimming)
{
    EXPECT_EQ(m_sleep.getBrightness(), 75);
    m_sleep.setDimTime(1);
    m_sleep.restart();
    started(m_sleep);
    ticks(m_sleep, 1);
    ASSERT_TRUE(m_sleep.isAutoDimmed());
    EXPECT_EQ(m_sleep.getBrightness(), 10);
    // No tick comes between the two readings, so the dimmed level depends on the host's setting at
    // the time of the call.
    m_host.m_autoDim = false;
    EXPECT_EQ(m_sleep.getBrightness(), 75);
}

// goToSleep() sends the first request at once, so the retry count starts at 1. The answer timer
// runs 10 s: the count is 2 at 10 s and 3 at 20 s, and at 30 s the manager gives up and resets it
// to 0.
TEST_F(Sleep, UnansweredStandbyRequestIsRepeatedTwiceThenGivenUp)
{
    m_sleep.startSleepManager();
    EXPECT_EQ(m_sleep.goToSleep(), 1);
    EXPECT_EQ(m_host.m_displaySleeps, 1);
    EXPECT_EQ(m_sleep.getRequestRetries(), 1);
    advance(9999);
    EXPECT_EQ(m_sleep.getRequestRetries(), 1);
    advance(1);
    EXPECT_EQ(m_sleep.getRequestRetries(), 2) << "repeated after 10 s";
    advance(10000);
    EXPECT_EQ(m_sleep.getRequestRetries(), 3) << "and after 20 s";
    EXPECT_TRUE(m_sleep.isTimerRunning(SleepManager::c_standbyRequestTimer));
    LineCollector lines;
    advance(10000);
    EXPECT_EQ(m_sleep.getRequestRetries(), 0) << "given up after 30 s";
    EXPECT_EQ(lines.with("SleepManager::sendStandbyRequest() @@@ Max Retries hit...").size(), 1u);
    EXPECT_FALSE(m_sleep.isTimerRunning(SleepManager::c_standbyRequestTimer));
    EXPECT_TRUE(m_sleep.isStandbyDeferred());
    EXPECT_TRUE(m_sleep.isSleepAllowed());
    EXPECT_FALSE(sysroot.exists(SleepManager::c_powerStatePath));
}

// The display sleeps whenever sleep is allowed, but a request also needs a started manager. The
// first call therefore raises the display count to 1 without a request, and the second, held by a
// suspend, does neither.
TEST_F(Sleep, NotRunningOrNotAllowedSendsNoRequest)
{
    m_sleep.goToSleep();
    EXPECT_FALSE(m_sleep.isStandbyRequested());
    EXPECT_FALSE(m_sleep.isTimerRunning(SleepManager::c_standbyRequestTimer));
    m_sleep.startSleepManager();
    m_sleep.suspendSleep(SleepManager::SUSPEND_TOUCH);
    m_sleep.goToSleep();
    EXPECT_FALSE(m_sleep.isStandbyRequested());
    EXPECT_EQ(m_host.m_displaySleeps, 1) << "only the first call, while sleep was allowed";
}

TEST_F(Sleep, AcceptedStandbySuspendsThroughThePowerFile)
{
    m_sleep.startSleepManager();
    m_sleep.goToSleep();
    // Answer 1 accepts the request that goToSleep() left open. Answer 2 further down ends standby:
    // it writes wake and reports activity to the host.
    m_sleep.handleStandbyResponse(1);
    EXPECT_EQ(powerState(), "mem");
    EXPECT_TRUE(m_sleep.isInStandby());
    EXPECT_FALSE(m_sleep.isTimerRunning(SleepManager::c_standbyRequestTimer));
    EXPECT_EQ(m_host.m_displaySleeps, 2) << "the panel's display sleep is asked again on entering standby";
    m_sleep.handleStandbyResponse(2);
    EXPECT_EQ(powerState(), "wake");
    EXPECT_FALSE(m_sleep.isInStandby());
    EXPECT_EQ(m_host.m_activity, 1);
}

TEST_F(Sleep, StandbyWithoutRequestOrRejectedDoesNothing)
{
    m_sleep.startSleepManager();
    m_sleep.handleStandbyResponse(1);
    m_sleep.handleStandbyResponse(0);
    EXPECT_FALSE(sysroot.exists(SleepManager::c_powerStatePath));
    EXPECT_FALSE(m_sleep.isInStandby());
}

TEST_F(Sleep, StandbyWhileStoppedRestarts)
{
    m_sleep.setDimTime(1);
    m_sleep.restart();
    started(m_sleep);
    ticks(m_sleep, 1);
    m_sleep.goToStandby();
    EXPECT_TRUE(m_sleep.isFullOn());
    EXPECT_FALSE(sysroot.exists(SleepManager::c_powerStatePath));
}

TEST_F(Sleep, PingAnswersInStandby)
{
    m_sleep.startSleepManager();
    m_sleep.goToSleep();
    m_sleep.handleStandbyResponse(1);
    ASSERT_TRUE(m_sleep.isInStandby());
    m_sleep.timerDone(SleepManager::c_standbyPingTimer);
    EXPECT_EQ(m_sleep.getPingRetries(), 1);
    advance(10000);
    EXPECT_EQ(m_sleep.getPingRetries(), 2);
    m_sleep.handleStandbyPingResponse(3);
    EXPECT_EQ(m_sleep.getPingRetries(), 0);
    EXPECT_FALSE(m_sleep.isTimerRunning(SleepManager::c_standbyPingTimer));
    advance(30000);
    EXPECT_EQ(m_sleep.getPingRetries(), 0);
    // The file still says mem from entering standby. Removing it first makes sure that the mem
    // read below was written by this answer.
    std::filesystem::remove(sysroot.path(SleepManager::c_powerStatePath));
    m_sleep.handleStandbyPingResponse(1);
    EXPECT_EQ(powerState(), "mem");
}

TEST_F(Sleep, UnansweredPingsEndStandby)
{
    m_sleep.startSleepManager();
    m_sleep.goToSleep();
    m_sleep.handleStandbyResponse(1);
    m_sleep.timerDone(SleepManager::c_standbyPingTimer);
    advance(30000);
    EXPECT_FALSE(m_sleep.isInStandby());
    EXPECT_TRUE(m_sleep.isStandbyDeferred());
    m_sleep.handleStandbyPingResponse(1);
    EXPECT_EQ(powerState(), "mem") << "the awake answer changes nothing";
}

TEST_F(Sleep, MasterReconnectCatchesUpOnADeferredStandby)
{
    m_sleep.startSleepManager();
    m_sleep.suspendSleep(SleepManager::SUSPEND_TOUCH);
    m_sleep.handleMasterDisconnect();
    EXPECT_TRUE(m_sleep.isStandbyDeferred());
    EXPECT_TRUE(m_sleep.isSleepAllowed());
    // A request is not sent while a suspend is open, so the reconnect has to clear the count
    // before it can catch up on the deferred standby. The disconnect above cleared it as well.
    m_sleep.suspendSleep(SleepManager::SUSPEND_TOUCH);
    m_sleep.handleMasterReconnect();
    EXPECT_EQ(m_sleep.getSuspendCount(), 0);
    EXPECT_TRUE(m_sleep.isStandbyRequested());
    EXPECT_FALSE(m_sleep.isStandbyDeferred());
}

struct ShutdownCase {
    const char* name;
    bool external;
    // Taken off the countdown once: 30 - 10 leaves 20, and one tick makes 19. If it is larger than
    // the countdown, as with 40 against 30, the result stops at 0 and shutdown follows on the
    // first tick.
    int catchUp;
    int countdown;
    int ticks;
    int shutdowns;
    int left;
};

class SleepShutdown : public SleepFixture, public ::testing::WithParamInterface<ShutdownCase> { };

TEST_P(SleepShutdown, CountsDownOnBatteryOnly)
{
    const ShutdownCase& c = GetParam();
    SleepManager sleep(m_timers.manager());
    m_power.m_external = c.external;
    sleep.setShutdownTime(600);
    sleep.restart();
    // Set after restart(), so that the count runs from the case's own number and not from the 600
    // above.
    sleep.setShutdownCountdown(c.countdown);
    sleep.setShutdownCatchUp(c.catchUp);
    started(sleep);
    ticks(sleep, c.ticks);
    EXPECT_EQ(m_host.m_shutdowns, c.shutdowns);
    EXPECT_EQ(sleep.getShutdownCountdown(), c.left);
}

INSTANTIATE_TEST_SUITE_P(Sleep, SleepShutdown,
    ::testing::Values(ShutdownCase { "catchUpBeyondCountdownShutsDownAtOnce", false, 40, 30, 1, 1, 0 },
        ShutdownCase { "catchUpTakenOff", false, 10, 30, 1, 0, 19 },
        ShutdownCase { "countsToZeroOnce", false, 0, 3, 10, 1, 0 },
        ShutdownCase { "externalPowerDoesNotCount", true, 0, 3, 10, 0, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

// If the write followed the link, the target would hold mem afterwards.
TEST_F(Sleep, PowerFileThatIsALinkIsRefused)
{
    sysroot.write("/tmp/target", "untouched");
    std::filesystem::create_symlink(sysroot.path("/tmp/target"), sysroot.path(SleepManager::c_powerStatePath));
    m_sleep.startSleepManager();
    m_sleep.goToSleep();
    m_sleep.handleStandbyResponse(1);
    EXPECT_EQ(sysroot.read("/tmp/target"), "untouched");
}

TEST_F(Sleep, UsbDeviceStateFromTheDriverFile)
{
    EXPECT_FALSE(m_sleep.checkUsbDeviceState()) << "no driver file";
    // Of these three lines, the two that contain devstat end up in /var/pudc. The status value
    // decides the result: 000F gives true, 0003 gives false.
    sysroot.write("/proc/driver/udc", "other line\ndevstatus = 000F\nmore devstat\n");
    EXPECT_TRUE(m_sleep.checkUsbDeviceState());
    EXPECT_EQ(sysroot.read("/var/pudc"), "devstatus = 000F\nmore devstat\n");
    sysroot.write("/proc/driver/udc", "devstatus = 0003\n");
    EXPECT_FALSE(m_sleep.checkUsbDeviceState());
}

TEST_F(Sleep, WifiLowPowerModeFromTheDriverFile)
{
    EXPECT_FALSE(m_sleep.checkWifiLowPowerMode());
    sysroot.write("/proc/net/wlan0/test/powerMode", "Power save mode state 1\n");
    EXPECT_TRUE(m_sleep.checkWifiLowPowerMode());
    sysroot.write("/proc/net/wlan0/test/powerMode", "Power save mode state 0\n");
    EXPECT_FALSE(m_sleep.checkWifiLowPowerMode());
    // A line that ends before the state digit counts as off.
    sysroot.write("/proc/net/wlan0/test/powerMode", "short\n");
    EXPECT_FALSE(m_sleep.checkWifiLowPowerMode());
}

TEST_F(Sleep, BaseCycleGoesThroughEveryState)
{
    for (int expected : { 1, 2, 3, 4, 0 }) {
        m_sleep.goToNextState();
        EXPECT_EQ(m_sleep.getState(), expected);
    }
}

} // namespace
