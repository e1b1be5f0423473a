/*
 * Drives the sensor page through button holds, light readings, motion and touches, and checks what
 * it asks of the host, the panel and the settings. Time passes by calling the page's periodic
 * check, so hold stages, light averaging and timeouts advance in exact steps. Most tests call the
 * page directly; the last fixture sends events through the setup event handler to the same page.
 * Results are read from one shared record, which tests clear before the step they want to look at
 * alone.
 */
#include "setup/SetupSensor.h"

#include "SetupSensorFakes.h"
#include "base/Logger.h"
#include "event/MouseEvent.h"
#include "event/PositionEvent.h"
#include "event/SensorEvent.h"
#include "event/StringCommandDispatcher.h"
#include "setup/SetupEventHandler.h"
#include "support/LogSink.h"

namespace {

// One hold of the front button: status 1 is a fresh press, status 2 a button already held at
// start. The warnings list all stages expected by the end of the hold, in order.
struct StageRow {
    const char* name;
    bool taveloS;
    uint16_t status;
    int secondsHeld;
    std::vector<std::string> warnings;
    bool shutdown;
};

class ButtonStages : public SensorPage, public ::testing::WithParamInterface<StageRow> { };

TEST_P(ButtonStages, ComeAfterTheirHoldTimes)
{
    sensorHost.m_taveloS = GetParam().taveloS;
    page->setButtonStatus(GetParam().status);
    seconds(GetParam().secondsHeld);
    // The whole list is compared, so a stage that is skipped, repeated or too early fails the row.
    EXPECT_EQ(warnings(), GetParam().warnings);
    EXPECT_EQ(record.count("sensor shutdown"), GetParam().shutdown ? 1u : 0u);
    // Every warning has to come with one such command, no more and no fewer.
    EXPECT_EQ(record.count("cmd ^CPF-1102"), GetParam().warnings.size());
}

// The rows sit at the edges of the stages: nothing at 2 seconds, setup at 3, still no shutdown at
// 9, shutdown at 10. A button held at start begins its count one higher, so it has setup by 2
// seconds and calibration by 6, with warning 10 in place of 8, and no shutdown even after 20.
INSTANTIATE_TEST_SUITE_P(Holds, ButtonStages,
    ::testing::Values(StageRow { "PressBeforeSetup", false, 1, 2, {}, false },
        StageRow { "SetupAfterThreeSeconds", false, 1, 3, { "21" }, false },
        StageRow { "NoCalibrateStageElsewhere", false, 1, 9, { "21" }, false },
        StageRow { "ShutdownAfterTenSeconds", false, 1, 10, { "21", "22" }, true },
        StageRow { "TaveloSSetup", true, 1, 3, { "7" }, false },
        StageRow { "TaveloSCalibrate", true, 1, 7, { "7", "8" }, false },
        StageRow { "TaveloSShutdown", true, 1, 10, { "7", "8", "9" }, true },
        StageRow { "HeldAtStartSetupSooner", true, 2, 2, { "7" }, false },
        StageRow { "HeldAtStartCalibrates", true, 2, 6, { "7", "10" }, false },
        StageRow { "HeldAtStartNeverShutsDown", true, 2, 20, { "7", "10" }, false }),
    [](const ::testing::TestParamInfo<StageRow>& row) { return std::string(row.param.name); });

TEST_F(SensorPage, ReleasingAtTheSetupStageOpensTheSetupPages)
{
    page->setButtonStatus(1);
    // Four seconds is past the setup stage at 3 and short of all later ones.
    seconds(4);
    record.clear();
    page->setButtonStatus(0);
    // The page flip comes first and the warning is taken away after it; the cleared record shows
    // that the release sends nothing else.
    EXPECT_EQ(record.lines(), (Lines { "flip __setup", "detach __warningMessage" }));
    EXPECT_EQ(page->getButtonState(), 0);
}

TEST_F(SensorPage, ReleasingAtTheCalibrateStageStartsTheCalibration)
{
    sensorHost.m_taveloS = true;
    page->setButtonStatus(1);
    // Eight seconds lies between calibration at 7 and shutdown at 10. The release acts on the last
    // stage reached, so the setup stage passed on the way opens nothing.
    seconds(8);
    page->setButtonStatus(0);
    EXPECT_EQ(record.count("sensor calibration"), 1u);
    EXPECT_EQ(record.count("flip __setup"), 0u);
}

TEST_F(SensorPage, AShortPressSleepsTheDisplayAndIgnoresMotionFor10Seconds)
{
    page->setButtonStatus(1);
    // One second stays below the first stage, which makes the release a short press.
    seconds(1);
    page->setButtonStatus(0);
    EXPECT_EQ(record.count("sensor sleep"), 1u);
    record.clear();
    // Nine of the ten seconds have passed: motion neither wakes the display nor reaches the
    // project. The tenth second ends the pause.
    seconds(9);
    page->motionDetected();
    EXPECT_TRUE(record.with("sensor activity").empty());
    EXPECT_TRUE(record.with("project channel 42=").empty());
    seconds(1);
    page->motionDetected();
    EXPECT_EQ(record.count("sensor activity"), 1u);
    EXPECT_EQ(record.with("project channel 42="), (Lines { "1" }));
    // Without new motion, the project's motion channel falls back to 0 within two seconds.
    seconds(2);
    EXPECT_EQ(record.with("project channel 42=").back(), "0");
}

TEST_F(SensorPage, APressThatWokeTheDisplayDoesNotSleepItAgain)
{
    // The press itself makes the host active again, so at the release the display looks awake. The
    // page has to remember that this press woke it, or it would put it straight back to sleep.
    sensorHost.m_inactive = true;
    page->setButtonStatus(1);
    page->setButtonStatus(0);
    EXPECT_EQ(record.count("sensor activity"), 1u);
    EXPECT_EQ(record.count("sensor sleep"), 0u);
}

TEST_F(SensorPage, WithTheFrontButtonOffNoHoldIsCounted)
{
    settings.setFrontButton(0);
    settings.setSingleBeep(1);
    page->setButtonStatus(1);
    // Five seconds would pass the setup stage if the hold were counted. As no stage is reached,
    // the release still acts as a short press and sleeps the display.
    seconds(5);
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ(record.count("sensor beep"), 1u);
    page->setButtonStatus(0);
    EXPECT_EQ(record.count("sensor sleep"), 1u);
}

TEST_F(SensorPage, TheButtonHeldAtStartIsTakenAtRealize)
{
    sensorHost.m_touchedOnWake = true;
    page->realize();
    // The count begins at 2 for a button held since start, which is why its stages come a second
    // sooner.
    EXPECT_EQ(page->getButtonHoldTime(), 2);
    // seconds() bypasses the timer, so its start has to be checked separately.
    EXPECT_TRUE(setup->isTimerRunning(SetupSensor::c_sensorTimerId));
}

TEST_F(SensorPage, CalibrationWaitsFiveSecondsThenKeepsTheBrightestOfTen)
{
    page->setLightReading(400);
    press(*page, 1281);
    // A second press leaves the calibration running.
    press(*page, 1281);
    seconds(5);
    // Asking with 0 answers 1 while the calibration runs, and the stored value once it is done.
    EXPECT_EQ(page->setLightCalibration(0), 1);
    // Nine samples after the five seconds of waiting are not enough; the tenth, at 15 seconds in
    // all, stores the value.
    seconds(9);
    EXPECT_NE(settings.get(&LocalRecord::lightCalValue), 400);
    seconds(1);
    EXPECT_EQ(settings.get(&LocalRecord::lightCalValue), 400);
    EXPECT_EQ(page->setLightCalibration(0), 400);
    EXPECT_EQ(record.with("ch 1281=").back(), "0");
}

TEST_F(SensorPage, TheCalibrationValueCanBeSetAndAsked)
{
    EXPECT_EQ(page->setLightCalibration(500), 500);
    EXPECT_EQ(settings.get(&LocalRecord::lightCalValue), 500);
    // Neither 0 nor 1 is taken as a new calibration value: both calls answer the stored 500.
    EXPECT_EQ(page->setLightCalibration(0), 500);
    EXPECT_EQ(page->setLightCalibration(1), 500);
    EXPECT_EQ(setup->setupApiLightCalibration(0), 1);
}

TEST_F(SensorPage, ATouchBoostsTheBacklightBy40)
{
    page->setLightCalibration(100);
    page->setLightReading(50);
    // Forty seconds let the average settle on the reading. 50 against a calibration of 100 is
    // half, and half of the brightness 80 gives a backlight of 40.
    seconds(40);
    EXPECT_EQ(page->getAverageLight(), 50);
    EXPECT_EQ(sensorHost.m_backlight, 40);
    page->restartTouchBoost();
    // The boost takes effect at the next check: 40 + 40 = 80.
    page->periodicCheckSensor();
    EXPECT_EQ(sensorHost.m_backlight, 80);
    // Not above the brightness setting, and a second press adds nothing.
    page->restartTouchBoost();
    page->periodicCheckSensor();
    EXPECT_EQ(sensorHost.m_backlight, 80);
    // The boost wears off within 25 seconds, after which the backlight falls again.
    seconds(25);
    EXPECT_LT(sensorHost.m_backlight, 80);
}

TEST_F(SensorPage, DarknessAndLightLevelGoToTheProject)
{
    settings.setLightDimMax(30);
    page->setLightCalibration(100);
    page->setLightReading(20);
    seconds(10);
    // 20 is under the dim limit of 30, so it counts as dark. The single entry over forty checks
    // shows that the channel is sent on a change and not at every check.
    EXPECT_EQ(record.with("project channel 41="), (Lines { "1" }));
    EXPECT_EQ(record.with("project level 40=").back(), "20");
}

TEST_F(SensorPage, TheMotionTestBlinksThenSleepsTheDisplay)
{
    press(*page, 179);
    EXPECT_TRUE(page->isMotionTestRunning());
    // The display stays awake for ten seconds and sleeps in the eleventh, which also ends the
    // test.
    seconds(10);
    EXPECT_EQ(record.count("sensor sleep"), 0u);
    seconds(1);
    EXPECT_EQ(record.count("sensor sleep"), 1u);
    EXPECT_FALSE(page->isMotionTestRunning());
    // With motion switched off, the test button sends nothing at all.
    settings.setMotionActive(0);
    record.clear();
    press(*page, 179);
    EXPECT_TRUE(record.lines().empty());
}

TEST_F(SensorPage, LevelsAndStepsKeepTheDimLimitsInOrder)
{
    settings.setLightDimMax(10);
    page->checkLevelInput(0, 63, 5, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::lightDimMax), 5);
    settings.setLightDimMax(1);
    record.clear();
    // At 1 the step is refused: the setting stays and nothing is redrawn.
    page->checkRepeatKey(170);
    EXPECT_EQ(settings.get(&LocalRecord::lightDimMax), 1);
    EXPECT_TRUE(record.lines().empty());
    page->checkLevelInput(0, 1, 55, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::brightness), 55);
    EXPECT_EQ(text(33), "55");
}

// The setup event handler reaches the page only through the page managers'
// common operations.
TEST_F(SensorPage, TheSensorEventsReachThePageThroughTheHandlersOperations)
{
    SetupPageManager& asHandled = *page;
    page->setLightCalibration(100);
    // The first number is the reading that gets averaged, the second the lux value, kept as it
    // comes.
    asHandled.setLightValue(50, 321);
    seconds(40);
    EXPECT_EQ(page->getAverageLight(), 50);
    EXPECT_EQ(page->getLightLux(), 321);
    EXPECT_EQ(sensorHost.m_backlight, 40);

    // User activity has the same effect as restarting the touch boost: 40 becomes 80 at the next
    // check.
    asHandled.userActivity();
    page->periodicCheckSensor();
    EXPECT_EQ(sensorHost.m_backlight, 80);

    asHandled.setMotionValue(77);
    EXPECT_EQ(page->getMotionLevel(), 77);

    record.clear();
    asHandled.setPositionFlippedUp(false);
    EXPECT_EQ(record.with("ch 180="), (Lines { "0" }));
    // The position is unchanged, so the record still holds one entry.
    asHandled.setPositionFlippedUp(false);
    EXPECT_EQ(record.with("ch 180="), (Lines { "0" }));
}

TEST_F(SensorPage, EachHoldSecondLogsTheHoldTimeTwice)
{
    LogSink sink;
    KvLogger* debug = Logger::Instance()->categoryLogger(LogCat::Debug);
    // Attached before the press, so that no line of the hold is missed.
    sink.attach(debug);
    page->setButtonStatus(1);
    seconds(1);
    // The logger is shared and outlives this local sink, so the sink is taken off first.
    sink.detach(debug);
    Lines held;
    // Keeps the matching texts in the order logged, so the comparison checks order and number at
    // once. One second is four checks, yet each text may appear once.
    for (const std::string& line : sink.lines()) {
        for (const char* text : { "SetupSensor::periodicCheckSensor set to m_curButtonHoldTime++ 2",
                 "!Panel::Instance()->getDisplayInactive() 2 4" }) {
            if (line.find(text) != std::string::npos)
                held.push_back(text);
        }
    }
    EXPECT_EQ(held,
        (Lines { "SetupSensor::periodicCheckSensor set to m_curButtonHoldTime++ 2",
            "!Panel::Instance()->getDisplayInactive() 2 4" }));
}

} // namespace

// The events reach this page through the setup event handler, as in the
// program.
class SensorPageEvents : public SensorPage {
protected:
    void SetUp() override
    {
        SensorPage::SetUp();
        handler = std::make_unique<SetupEventHandler>(
            *setup, settings, dispatcher, [] { return 1; }, EventHandler::Join::Later);
    }
    void TearDown() override
    {
        // The handler was given the setup and its settings, so it goes before the base class takes
        // those down.
        handler.reset();
        SensorPage::TearDown();
    }
    // The event is a temporary that ends with the calling statement, so the handler must be done
    // with the pointer when it returns.
    void send(Event&& event) { handler->event(&event); }

    // Declared before the handler and so destroyed after it.
    StringCommandDispatcher dispatcher;
    std::unique_ptr<SetupEventHandler> handler;
};

TEST_F(SensorPageEvents, LightMotionAndPositionEventsReachThePage)
{
    page->setLightCalibration(100);
    send(SensorEvent(Event::LightSensor, 50, 321));
    send(SensorEvent(Event::MotionSensor, 7, 0));
    // The page starts with the panel raised; lowering it clears channel 180.
    record.clear();
    send(PositionEvent(Event::Position, 0, 0));
    EXPECT_EQ(record.with("ch 180="), (Lines { "0" })) << ::testing::PrintToString(record.lines());
    seconds(40);
    EXPECT_EQ(page->getLightLux(), 321);
    EXPECT_EQ(page->getAverageLight(), 50);
    EXPECT_EQ(page->getMotionLevel(), 7);
}

TEST_F(SensorPageEvents, ATouchBoostsTheBacklight)
{
    page->setLightCalibration(100);
    send(SensorEvent(Event::LightSensor, 50, 0));
    seconds(40);
    // Without the starting value of 40, the 80 below would not prove a boost.
    ASSERT_EQ(sensorHost.m_backlight, 40);
    send(MouseEvent(Event::TouchPress, EventPoint {}, 1));
    page->periodicCheckSensor();
    EXPECT_EQ(sensorHost.m_backlight, 80);
}
