// The sensor page's fakes: a host that records what the page asks of the
// panel and the microcontroller, and the fixture that puts the page over it.
#pragma once

#include "SetupPageTest.h"
#include "setup/SetupSensor.h"
#include "setup/SetupSensorHost.h"

#include <atomic>
#include <string>

// Writes into the same record as the panel commands, so a test can compare the order of host
// requests and page output. Requests with an empty body leave no trace and cannot be asserted on.
class RecordingSensorHost : public SetupSensorHost {
public:
    explicit RecordingSensorHost(SetupRecord& record)
        : m_record(record)
    {
    }
    bool displayInactive() override { return m_inactive; }
    // This and displaySleep() keep m_inactive in step with the requests, so displayInactive()
    // answers as a real display would after them.
    void noteUserActivity() override
    {
        m_inactive = false;
        m_record.add("sensor activity");
    }
    void displaySleep() override
    {
        m_inactive = true;
        m_record.add("sensor sleep");
    }
    // Returning the fallback leaves the page's own sleep brightness in force.
    int sleepBrightness(int fallback) override { return fallback; }
    void suspendSleep() override { }
    void resumeSleep() override { }
    void setContrast(int) override { }
    void setMotionSensitivity(int) override { }
    void setBackLightIntensity(int value) override { m_backlight = value; }
    bool touchedOnWake() override { return m_touchedOnWake; }
    bool hasLightSensor() override { return true; }
    bool hasMotionSensor() override { return true; }
    bool isTaveloS() override { return m_taveloS; }
    bool supportsButtonSleep() override { return true; }
    void playSingleBeep() override { m_record.add("sensor beep"); }
    void startCalibration() override { m_record.add("sensor calibration"); }
    void resolutionButtonPressed() override { }
    void stopPictureView() override { }
    void panelShutdownFast() override { m_record.add("sensor shutdown"); }
    // The sends record the second number alone, so these three addresses appear as "project level
    // 40=", "project channel 41=" and "project channel 42=".
    Address lightLevelAddress() override { return { 3, 40 }; }
    Address lightChannelAddress() override { return { 3, 41 }; }
    Address motionChannelAddress() override { return { 3, 42 }; }
    void sendLevel(const Address& address, uint8_t value) override
    {
        m_record.add("project level " + std::to_string(address.code) + "=" + std::to_string(value));
    }
    void sendChannel(const Address& address, bool on) override
    {
        m_record.add("project channel " + std::to_string(address.code) + "=" + (on ? "1" : "0"));
    }

    std::atomic<bool> m_inactive { false };
    std::atomic<bool> m_taveloS { false };
    std::atomic<bool> m_touchedOnWake { false };
    // -1 until the page first sets a backlight, which tells "not set" from a backlight of 0.
    std::atomic<int> m_backlight { -1 };

private:
    SetupRecord& m_record;
};

class SensorPage : public SetupPageTest {
protected:
    void SetUp() override
    {
        SetupPageTest::SetUp();
        // The backlight tests depend on this 80: it is both the value that gets scaled by the
        // light and the ceiling for the touch boost.
        settings.setBrightness(80);
        settings.setFrontButton(1);
        settings.setMotionActive(1);
        settings.setLightActive(1);
        page = &install(SetupPageId::Sensor, std::make_unique<SetupSensor>(*setup, sensorHost, settings));
    }
    // Seconds of the page's 250 ms check.
    void seconds(int count)
    {
        // No clock runs: the check is called directly, four times a second, so seconds(3) is
        // twelve calls and returns at once.
        for (int i = 0; i < count * 4; ++i)
            page->periodicCheckSensor();
    }
    // The values sent to level 70, in order; each one names the warning stage shown.
    Lines warnings() const { return record.with("lvl 70="); }

    // The base class's members are built first, so the record exists when the host takes its
    // reference.
    RecordingSensorHost sensorHost { record };
    SetupSensor* page = nullptr;
};
