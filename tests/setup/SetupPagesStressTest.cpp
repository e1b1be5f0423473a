// The power and sensor pages under concurrent calls, as the program makes
// them: the periodic checks on the timer thread, presses and sensor events on
// the event loop, refreshes from the settings commands and the console's
// questions. Built once more under ThreadSanitizer.
#include "SetupPowerFakes.h"
#include "SetupSensorFakes.h"

#include <thread>

namespace {

TEST_F(PowerPage, ConcurrentChecksPressesAndRefreshesStayConsistent)
{
    std::atomic<bool> stop { false };
    std::thread battery([&] {
        for (int i = 0; !stop && i < 400; ++i) {
            power.level = 10 + i % 40;
            power.docked = i % 7 == 0;
            page->periodicCheck();
        }
    });
    std::thread presses([&] {
        for (int i = 0; !stop && i < 400; ++i) {
            press(*page, i % 2 ? 290 : 293);
            page->updateScreen(0);
        }
    });
    battery.join();
    presses.join();
    stop = true;
    const SetupPower::State state = page->state();
    EXPECT_GE(state, SetupPower::Normal);
    EXPECT_LE(state, SetupPower::JustDocked);
}

class SensorStress : public SetupPageTest {
protected:
    RecordingSensorHost sensorHost { record };
};

TEST_F(SensorStress, ChecksEventsPressesAndQuestionsStayConsistent)
{
    SetupSensor& page = install(SetupPageId::Sensor, std::make_unique<SetupSensor>(*setup, sensorHost, settings));
    std::thread timer([&] {
        for (int i = 0; i < 800; ++i)
            page.periodicCheckSensor();
    });
    std::thread events([&] {
        for (int i = 0; i < 400; ++i) {
            page.setLightReading(static_cast<uint32_t>(i % 300));
            page.restartTouchBoost();
            page.motionDetected();
            page.setButtonStatus(static_cast<uint16_t>(i % 2));
        }
    });
    std::thread console([&] {
        for (int i = 0; i < 400; ++i) {
            page.checkChannelInput(0, i % 2 ? 166 : 1281, 1, nullptr);
            page.checkLevelInput(0, 1, static_cast<uint8_t>(i % 100), nullptr);
            (void)page.getLightPercent();
            (void)page.setLightCalibration(0);
        }
    });
    timer.join();
    events.join();
    console.join();
    EXPECT_GE(page.setLightCalibration(0), 1);
}

} // namespace
