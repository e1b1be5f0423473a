#include "ui/panel/PanelPower.h"

#include "base/TimerManager.h"
#include "phal/SleepManager.h"
#include "ui/panel/PanelPowerHost.h"
#include "ui/panel/PanelSetup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Shared by all tests of the process and not set back between them, so a test may count on time
// differences but not on starting at 1000.
std::atomic<uint64_t> g_now { 1000 };

uint64_t fakeClock()
{
    return g_now.load();
}

// A sleep manager that says whether it hibernates as the test wants.
class HibernatingSleepManager : public SleepManager {
public:
    using SleepManager::SleepManager;
    bool isHibernating() override { return hibernating; }
    bool hibernating = false;
};

class RecordingPowerHost : public PanelPowerHost {
public:
    // The sleep manager runs on the same timers as the PanelPower under test, so the one fake
    // clock moves both.
    explicit RecordingPowerHost(TimerManager& timers)
        : sleep(timers)
    {
    }

    // Stored as separate strings, so comparing the whole list checks order and number as well as
    // text.
    void sendPowerString(const GfString& text) override { sent.emplace_back(text); }
    void screenOn() override { ++screenOns; }
    void screenOff() override { ++screenOffs; }
    // A flag, not a counter: it shows whether suspend or resume came last, not how often they were
    // called.
    void suspendDrawing() override { drawing = false; }
    void resumeDrawing() override { drawing = true; }
    bool callActive() override { return inCall; }
    // The host keeps ownership; the pointer is good as long as the host lives.
    SleepManager* sleepManager() override { return &sleep; }
    void idleTimeout() override { ++idleTimeouts; }
    void panelShutdownSleep() override { ++shutdownSleeps; }
    bool panelTimeoutInSeconds() override { return seconds; }
    bool shutdownTimeoutInDays() override { return days; }
    bool onExternalPower() override { return external; }
    uint32_t panelTimeoutValue() override { return timeoutValue; }

    HibernatingSleepManager sleep;
    std::vector<std::string> sent;
    int screenOns = 0;
    int screenOffs = 0;
    bool drawing = true;
    bool inCall = false;
    int idleTimeouts = 0;
    int shutdownSleeps = 0;
    bool seconds = true;
    bool days = false;
    bool external = false;
    uint32_t timeoutValue = 0;
};

// The panel's timers on a clock the test moves: nothing waits for real.
class PanelPowerTest : public ::testing::Test {
protected:
    void advance(uint64_t ms)
    {
        // The clock moves before the timers fire, and in one jump, so a callback reads the final
        // time rather than the moment it was due.
        g_now += ms;
        // The slow thread is asked when the fast one has nothing to fire, and the loop then starts
        // again with the fast one. A timer that a callback starts and that is already due
        // therefore fires within the same call.
        while (timers.fastThread().fireNext() || timers.slowThread().fireNext()) { }
    }

    // The host and the power object are built from this reference, so it has to be declared before
    // them and is destroyed after them.
    TimerManager timers { fakeClock };
    RecordingPowerHost host { timers };
    PanelSetup setup;
    // Built before the test body runs. The tests fill in setup afterwards and still see their
    // strings sent, so the strings have to be read when they are used, not in the constructor.
    PanelPower power { host, setup, timers };
};

TEST_F(PanelPowerTest, SleepSendsTheSleepStringAndTurnsTheScreenOff)
{
    setup.sleepString = "SLEEP";
    power.displaySleep();
    EXPECT_TRUE(power.isDisplayInactive());
    EXPECT_FALSE(host.drawing);
    EXPECT_EQ(host.screenOffs, 1);
    EXPECT_EQ(host.sent, (std::vector<std::string> { "SLEEP" }));
    // Settling is a state of its own that starts with the sleep and ends after c_sleepSettleMs,
    // while the display stays inactive.
    EXPECT_TRUE(power.isSleepSettling());
    advance(PanelPower::c_sleepSettleMs);
    EXPECT_FALSE(power.isSleepSettling());

    // Sleeping an inactive display is a no-op: no second string and no second screenOff.
    power.displaySleep();
    EXPECT_EQ(host.screenOffs, 1);
    EXPECT_EQ(host.sent.size(), 1u);
}

TEST_F(PanelPowerTest, EmptySleepStringSendsNothingButTheScreenGoesOff)
{
    power.displaySleep();
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.screenOffs, 1);
}

TEST_F(PanelPowerTest, ACallKeepsTheDisplayAwake)
{
    host.inCall = true;
    power.displaySleep();
    EXPECT_FALSE(power.isDisplayInactive());
    EXPECT_EQ(host.screenOffs, 0);
}

TEST_F(PanelPowerTest, WakeRedrawsAndTurnsTheScreenOnAfterTheRedrawStarts)
{
    setup.wakeupString = "WAKE";
    power.displaySleep();
    power.displayWake();
    EXPECT_FALSE(power.isDisplayInactive());
    EXPECT_TRUE(host.drawing);
    EXPECT_EQ(host.sent, (std::vector<std::string> { "WAKE" }));
    // Drawing resumes within displayWake(), but screenOn waits c_screenOnMs, so the new picture
    // can be drawn before anyone sees the screen.
    EXPECT_EQ(host.screenOns, 0);
    advance(PanelPower::c_screenOnMs);
    EXPECT_EQ(host.screenOns, 1);

    // Waking a display that is awake starts nothing, so both counts stay at 1 even after another
    // full delay.
    power.displayWake();
    advance(PanelPower::c_screenOnMs);
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.screenOns, 1);
}

TEST_F(PanelPowerTest, WakingFromHibernationSendsNoWakeupString)
{
    setup.wakeupString = "WAKE";
    power.displaySleep();
    // Set after the sleep, so the sleep itself is an ordinary one and just the wake sees a
    // hibernating panel. The screen still comes on; the string alone is left out.
    host.sleep.hibernating = true;
    power.displayWake();
    EXPECT_FALSE(power.isDisplayInactive());
    EXPECT_TRUE(host.sent.empty());
    advance(PanelPower::c_screenOnMs);
    EXPECT_EQ(host.screenOns, 1);
}

TEST_F(PanelPowerTest, SleepBeforeTheScreenCameOnKeepsItOff)
{
    power.displaySleep();
    power.displayWake();
    // This second sleep falls inside the delay of the wake. The pending screenOn has to be
    // dropped, or the screen would light up on a sleeping panel.
    power.displaySleep();
    advance(PanelPower::c_screenOnMs);
    EXPECT_EQ(host.screenOns, 0);
}

TEST_F(PanelPowerTest, StartupStringGoesOutLaterAndOncePerRun)
{
    setup.startupString = "STARTUP";
    power.sendStartupString();
    EXPECT_TRUE(host.sent.empty()); // the caller's thread never waits
    // Pins the delay to the millisecond: at one less nothing has gone out, and the last one sends
    // it.
    advance(PanelPower::c_startupStringMs - 1);
    EXPECT_TRUE(host.sent.empty());
    advance(1);
    EXPECT_EQ(host.sent, (std::vector<std::string> { "STARTUP" }));
    // A second request in the same run is ignored, which is why a further full delay leaves the
    // count at 1.
    power.sendStartupString();
    advance(PanelPower::c_startupStringMs);
    EXPECT_EQ(host.sent.size(), 1u);
}

TEST_F(PanelPowerTest, StandbyAndShutdownStrings)
{
    // Nothing is set up here, so the two texts are the ones a new PanelSetup starts with:
    // standbyString for hibernate() and shutdownString for shutdownSleep().
    power.hibernate();
    EXPECT_EQ(host.sent, (std::vector<std::string> { "HIBERNATE" }));
    power.shutdownSleep();
    EXPECT_EQ(host.sent.back(), "SHUTDOWN");
    // The string goes out at once, while the host's sleep call follows c_shutdownSleepMs later.
    EXPECT_EQ(host.shutdownSleeps, 0);
    advance(PanelPower::c_shutdownSleepMs);
    EXPECT_EQ(host.shutdownSleeps, 1);

    setup.standbyString.clear();
    setup.shutdownString.clear();
    host.sent.clear();
    power.hibernate();
    power.sendShutdownString();
    EXPECT_TRUE(host.sent.empty());
}

struct DisplayTimeoutRow {
    const char* name;
    bool seconds;
    uint32_t value;
    int displayOff;
    int dim;
};

class DisplayTimeoutTest : public PanelPowerTest, public ::testing::WithParamInterface<DisplayTimeoutRow> { };

// Values end up in seconds whichever unit the host names, and dimming is the smaller of half that
// and 300. For example 1000 gives 500, cut to 300; 400 gives 200; 5 minutes are 300 seconds and
// give 150; 0 leaves both at 0.
TEST_P(DisplayTimeoutTest, DimmingIsHalfTheDisplayTimeoutAtMostFiveMinutes)
{
    host.seconds = GetParam().seconds;
    power.applyDisplayTimeout(GetParam().value);
    EXPECT_EQ(host.sleep.getDisplayOffTime(), GetParam().displayOff);
    EXPECT_EQ(host.sleep.getDimTime(), GetParam().dim);
}

INSTANTIATE_TEST_SUITE_P(Rows, DisplayTimeoutTest,
    ::testing::Values(DisplayTimeoutRow { "Seconds1000", true, 1000, 1000, 300 },
        DisplayTimeoutRow { "Seconds400", true, 400, 400, 200 }, DisplayTimeoutRow { "Minutes5", false, 5, 300, 150 },
        DisplayTimeoutRow { "Off", true, 0, 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelPowerTest, ShutdownCountedInDays)
{
    host.days = true;
    // Two days of 86400 seconds make 172800, and the countdown starts at the full time.
    power.shutdownSet(2);
    EXPECT_EQ(host.sleep.getShutdownTime(), 172800);
    EXPECT_EQ(host.sleep.getShutdownCountdown(), 172800);
}

TEST_F(PanelPowerTest, IdleIndexFourTimesOutAfterSixHundredTicks)
{
    // Index 4 stands for 10 minutes: the countdown runs in ticks, 60 to the minute, so 599 ticks
    // are one short and the 600th reports the timeout.
    power.setIdleTimeout(PanelPower::idleMinutes(4));
    for (int i = 0; i < 599; ++i) {
        power.tick();
    }
    EXPECT_EQ(host.idleTimeouts, 0);
    power.tick();
    EXPECT_EQ(host.idleTimeouts, 1);
    // More ticks than a whole new period. The countdown stays expired after reporting once, until
    // resetIdleTimer() loads it again with 600.
    for (int i = 0; i < 700; ++i) {
        power.tick();
    }
    EXPECT_EQ(host.idleTimeouts, 1);

    power.resetIdleTimer();
    EXPECT_EQ(power.idleCountdown(), 600u);
}

TEST_F(PanelPowerTest, IdleOffNeverTimesOut)
{
    power.setIdleTimeout(PanelPower::idleMinutes(0));
    for (int i = 0; i < 1000; ++i) {
        power.tick();
    }
    EXPECT_EQ(host.idleTimeouts, 0);
    EXPECT_EQ(PanelPower::idleMinutes(11), 0u);
}

TEST_F(PanelPowerTest, ExternalPowerChangeAppliesTheTimeoutAgain)
{
    host.timeoutValue = 100;
    power.applyDisplayTimeout(10);
    // The first tick sees no change of power source, so the 10 applied by hand stays. Once
    // external differs, the next tick asks the host for panelTimeoutValue() and applies its 100.
    power.tick();
    EXPECT_EQ(host.sleep.getDisplayOffTime(), 10);
    host.external = true;
    power.tick();
    EXPECT_EQ(host.sleep.getDisplayOffTime(), 100);
}

TEST_F(PanelPowerTest, TheTickRunsOnTheSlowTimer)
{
    power.setIdleTimeout(1);
    power.startTick();
    // One period at a time gives three ticks, which take the one-minute countdown from 60 to 57.
    for (int i = 0; i < 3; ++i) {
        advance(PanelPower::c_tickMs);
    }
    EXPECT_EQ(power.ticks(), 3u);
    EXPECT_EQ(power.idleCountdown(), 57u);
}

} // namespace
