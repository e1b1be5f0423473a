/*
 * Runs the power page against a scripted battery and checks its state, its warnings and its
 * shutdown countdown. A test changes a field of the fake and calls periodicCheck, directly or
 * through level(), because the page reacts to the battery only then; the countdown instead
 * advances with run() on the driven clock. Results are read from page->state() and from the record
 * shared by the setup host and the power host. Counts in that record add up over a whole test, so
 * a second warning shows as 2.
 */
#include "setup/SetupPower.h"

#include "SetupPowerFakes.h"

namespace {

TEST_F(PowerPage, ALowBatteryWarnsAtBatLowAndEndsFivePointsAbove)
{
    // The fixture cleared the record, so the button has no text until updateScreen sends it again.
    ASSERT_EQ(text(232), "-");
    page->updateScreen(283);
    ASSERT_EQ(text(232), "20");
    level(21);
    EXPECT_EQ(page->state(), SetupPower::Normal);
    // The limit itself counts as low: 21 is still normal and 20 is not.
    level(20);
    EXPECT_EQ(page->state(), SetupPower::Low);
    EXPECT_EQ(record.count("lvl 70=0"), 1u);
    EXPECT_EQ(record.count("attach __warningMessage@"), 1u);
    powerHost.m_popupShown = true;
    // The state ends above 20 + 5, so 25 still holds it and 26 ends it. Without this gap a level
    // wavering around 20 would open and close the warning again and again.
    level(25);
    EXPECT_EQ(page->state(), SetupPower::Low);
    EXPECT_EQ(record.count("detach __warningMessage"), 0u);
    level(26);
    EXPECT_EQ(page->state(), SetupPower::Normal);
    EXPECT_EQ(record.count("detach __warningMessage"), 1u);
    // Both the start and the end of the warning send the value 0, so only the count tells them
    // apart.
    EXPECT_EQ(record.count("lvl 70=0"), 2u);
    EXPECT_EQ(record.with("project level 12=").back(), "26");
}

TEST_F(PowerPage, TheDisplayGoingDarkEndsTheLowStateAndWakingBringsItBack)
{
    level(20);
    ASSERT_EQ(page->state(), SetupPower::Low);
    powerHost.m_popupShown = true;
    powerHost.m_inactive = true;
    page->periodicCheck();
    EXPECT_EQ(page->state(), SetupPower::Normal);
    EXPECT_EQ(record.count("detach __warningMessage"), 1u);
    // The fake does not notice the detach, so the test closes the popup by hand.
    powerHost.m_popupShown = false;
    powerHost.m_inactive = false;
    // The level is still 20, so the first check after waking enters the low state anew and
    // attaches the warning a second time.
    page->periodicCheck();
    EXPECT_EQ(page->state(), SetupPower::Low);
    EXPECT_EQ(record.count("attach __warningMessage@"), 2u);
}

TEST_F(PowerPage, OnExternalPowerNoWarningAndButton280Disabled)
{
    power.external = true;
    // 5 % is far below batLow, so only the external power can be what holds the warning back.
    level(5);
    EXPECT_EQ(page->state(), SetupPower::Normal);
    EXPECT_EQ(record.count("attach __warningMessage@"), 0u);
    EXPECT_EQ(record.with("cmd ^ENA-280,").back(), "0");
}

TEST_F(PowerPage, DockingReportsThePanelAndPlaysTheDockedSoundOnce)
{
    settings.setCradleLed(1);
    // With no docked sound chosen the play counts below would mean nothing.
    ASSERT_NE(settings.get(&LocalRecord::dockedSound), 0);
    power.docked = true;
    power.external = true;
    page->periodicCheck();
    EXPECT_EQ(record.with("ch 292="), (Lines { "1" }));
    EXPECT_EQ(record.with("project channel 13="), (Lines { "1" }));
    EXPECT_EQ(record.count("power docked event"), 1u);
    EXPECT_EQ(power.dockedNotices.load(), 1);
    EXPECT_EQ(record.count("power activity"), 1u);
    EXPECT_EQ(page->state(), SetupPower::JustDocked);
    EXPECT_EQ(record.count("power play 7"), 1u);
    // JustDocked lasts for one check; the next one returns to Normal although the panel is still
    // docked.
    page->periodicCheck();
    EXPECT_EQ(record.count("power led 128,1"), 1u);
    EXPECT_EQ(page->state(), SetupPower::Normal);
    page->periodicCheck();
    power.docked = false;
    page->periodicCheck();
    EXPECT_EQ(record.with("ch 292=").back(), "0");
    EXPECT_EQ(record.with("project channel 13=").back(), "0");
    // Still one: neither the later checks in the dock nor the undocking play the sound again.
    EXPECT_EQ(record.count("power play 7"), 1u);
}

TEST_F(PowerPage, AShutdownConditionCountsDownToTheShutdown)
{
    power.shutdownReason = 1;
    page->periodicCheck();
    EXPECT_TRUE(page->countdownActive());
    // The warning number depends on the reason: reason 1 gives 18 here, and reason 3 gives 19 in
    // the next test.
    EXPECT_EQ(record.count("lvl 70=18"), 1u);
    EXPECT_EQ(record.count("cmd ^CPF-1102"), 1u);
    EXPECT_EQ(record.count("cmd ^SHO-1211,1"), 1u);
    EXPECT_EQ(record.count("power suspendSleep"), 1u);
    // The count starts at 30 and drops by one a second, so 30 seconds of driven time bring it to
    // 0. No real time passes.
    run(30000);
    Lines counted = record.with("lvl 211=");
    ASSERT_FALSE(counted.empty());
    EXPECT_EQ(counted.front(), "30");
    EXPECT_EQ(counted.back(), "0");
    EXPECT_EQ(record.count("lvl 211=15"), 1u);
    // The shutdown follows shortly after the 0 is shown, so the clock is run a little further.
    run(3000);
    EXPECT_EQ(record.count("power shutdownSleep"), 1u);
}

TEST_F(PowerPage, AConditionThatClearsAt12CancelsTheCountdown)
{
    power.shutdownReason = 3;
    page->periodicCheck();
    EXPECT_EQ(record.count("lvl 70=19"), 1u);
    // 30 less 18 seconds leaves 12.
    run(18000);
    EXPECT_EQ(record.with("lvl 211=").back(), "12");
    power.shutdownReason = 0;
    // No periodicCheck is called: the countdown itself looks at the reason again at its next step
    // and cancels.
    run(1000);
    EXPECT_FALSE(page->countdownActive());
    EXPECT_EQ(record.count("detach __warningMessage"), 1u);
    EXPECT_EQ(record.count("cmd ^SHO-1211,0"), 1u);
    EXPECT_EQ(record.count("power resumeSleep"), 1u);
    // If the number of steps stays the same over another 5 seconds, the timer has really stopped
    // and not just gone unseen.
    const std::size_t steps = record.with("lvl 211=").size();
    run(5000);
    EXPECT_EQ(record.with("lvl 211=").size(), steps);
    EXPECT_EQ(record.count("power shutdownSleep"), 0u);
}

TEST_F(PowerPage, TheTimeReadsHoursAndMinutes)
{
    power.charging = true;
    power.chargeTime = 125;
    page->periodicCheck();
    EXPECT_EQ(text(239), "2:05");
    EXPECT_EQ(record.with("ch 287=").back(), "1");
    // 3000 minutes would be 50 hours; a time that long is shown as a placeholder.
    power.chargeTime = 3000;
    page->periodicCheck();
    EXPECT_EQ(text(239), "-:--");
    power.charging = false;
    power.battery = false;
    page->periodicCheck();
    EXPECT_EQ(text(239), "0");
    EXPECT_EQ(record.count("cmd ^SHO-82,0"), 1u);
}

TEST_F(PowerPage, TheCriticalNoticeComesOncePerSpellOnBattery)
{
    power.complete = true;
    power.critical = true;
    page->periodicCheck();
    EXPECT_EQ(page->state(), SetupPower::Critical);
    EXPECT_EQ(record.with("cmd ^SHO-240,").back(), "1");
    // Dismisses the notice while critical stays true. The next check must not raise it again, or
    // the user could not get rid of it.
    press(*page, 291);
    EXPECT_EQ(page->state(), SetupPower::Normal);
    level(79);
    EXPECT_EQ(page->state(), SetupPower::Normal);
}

TEST_F(PowerPage, APowerFaultRaisesTheErrorPopupAtOnceThenEveryThirdCheck)
{
    power.fault = true;
    page->periodicCheck();
    EXPECT_EQ(page->state(), SetupPower::PowerFault);
    EXPECT_EQ(record.count("attach __errorMessage@"), 1u);
    // Checks 2 and 3 stay quiet and check 4 attaches the popup again, so the fault is repeated
    // without reopening at each check.
    page->periodicCheck();
    page->periodicCheck();
    EXPECT_EQ(record.count("attach __errorMessage@"), 1u);
    page->periodicCheck();
    EXPECT_EQ(record.count("attach __errorMessage@"), 2u);
}

TEST_F(PowerPage, TheSettingsStepAndToggle)
{
    page->checkChannelInput(0, 283, 1, nullptr);
    page->checkChannelInput(0, 283, 0, nullptr);
    // One press and release move the limit a single step, from 20 to 30.
    EXPECT_EQ(text(232), "30");
    // The default is not assumed; the test compares with the value found before the press.
    const uint16_t before = settings.get(&LocalRecord::autoDimEnable);
    press(*page, 445);
    EXPECT_NE(settings.get(&LocalRecord::autoDimEnable), before);
    EXPECT_EQ(record.with("ch 445=").back(), before == 0 ? "1" : "0");
    // A held key reaches the page through checkRepeatKey, so the setting must step there too, and
    // its button must show the new value.
    page->checkRepeatKey(780);
    EXPECT_EQ(text(483), std::to_string(settings.get(&LocalRecord::chargeLed)));
}

} // namespace
