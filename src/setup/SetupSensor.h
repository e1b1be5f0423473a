// The sensor page and the panel's controller of its light sensor, motion
// sensor and setup button.
//
// Every 250 ms (the setup object's timer 3) it averages the light readings
// into a light percent against the calibration value and, while automatic
// brightness is on, drives the backlight from it, 40 points brighter for 20 s
// after a touch; once a second it counts its holds down, steps the motion
// test and the light calibration (5 s delay, 10 s measuring the brightest
// light) and the setup-button hold: a short press sleeps or wakes the
// display (motion is then ignored for 10 s), about 3 s leads to the setup
// pages (warning 7, or 21), about 7 s on the models that calibrate from it to
// the touch calibration (8, or 10 for a button held at start), about 10 s
// powers the panel down (9, or 22). It reports the light percent, a darkness
// channel and a motion channel to the project's addresses and edits the
// display and sensor settings.
//
// Threads: the timer, the event loop (sensor events, presses), the repeat
// timer, level input, the command parser and telnet all call in. One
// recursive mutex guards the page's fields and its averaging rings; the host
// never calls back into the page.
#pragma once

#include "setup/SetupPageManager.h"
#include "setup/SetupSensorHost.h"

#include <memory>
#include <mutex>

class LocalInfo;
class Setup;

class SetupSensor : public SetupPageManager {
public:
    static constexpr int c_sensorTimerId = 3;
    static constexpr uint32_t c_periodMs = 250;
    static constexpr uint16_t c_readings = 32767;
    static constexpr int c_touchBoostSeconds = 20;
    static constexpr int c_boostStep = 40;

    SetupSensor(Setup& owner, SetupSensorHost& host, LocalInfo& settings);
    // The page owns its host.
    SetupSensor(Setup& owner, std::unique_ptr<SetupSensorHost> host, LocalInfo& settings);
    ~SetupSensor() override;

    void realize() override;
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void checkLevelInput(uint16_t port, uint16_t level, uint8_t value, VORPNotification* source) override;
    void checkRepeatKey(uint16_t channel) override;
    void periodicCheckSensor() override;
    void updateButtons() override { updateScreen(0, true); }

    void updateScreen(uint16_t channel, bool sendLevels);

    // The sensor events, as the setup event handler hands them on.
    void userActivity() override { restartTouchBoost(); }
    void setLightValue(uint16_t value, uint16_t second) override;
    void setMotionValue(uint16_t value) override { setMotionLevel(value); }
    void motionDetected() override;
    void setButtonStatus(uint16_t status) override;
    void setPositionFlippedUp(bool flippedUp) override { setPositionFlippedUp(flippedUp ? 1u : 0u); }

    void setLightReading(uint32_t value);
    void setLightLux(uint32_t value);
    void setMotionLevel(uint32_t value);
    void setPositionFlippedUp(uint32_t value);
    void restartTouchBoost();

    // What the console and the commands ask.
    void setMotionBeep(int value);
    int getLightPercent();
    int getMotionLevel();
    int getMotionThreshold();
    int getLightLux();
    int getAverageLight();
    int getBacklightLevel();
    int getButtonState();
    int getButtonHoldTime();
    // 0: the value; 1: a calibration now, the previous value; more: stored.
    int setLightCalibration(int value);
    bool isMotionTestRunning();

private:
    struct Ring {
        float samples[20] = {};
        int index = 0;
        float sum = 0;
        uint32_t feed(uint32_t sample);
    };

    void checkLightSensor();
    void reportLightLevel(uint32_t percent);
    void reportLightChannel(uint32_t dark);
    void generateSetupWarning(int number);
    void holdStep();
    void motionTestStep();
    void calibrationStep();
    int brightness();

    Setup& m_owner;
    std::unique_ptr<SetupSensorHost> m_ownHost;
    SetupSensorHost& m_host;
    LocalInfo* m_settings;
    std::recursive_mutex m_mutex;

    int m_tickCount = 4;
    uint32_t m_rawLight = 100;
    uint32_t m_filteredLight = 100;
    uint32_t m_targetBrightness = 0;
    uint32_t m_currentBrightness = 0;
    int m_manualHold = 0;
    int m_motionDetected = 0;
    int m_detectionHold = 0;
    uint32_t m_curButtonHoldTime = 0;
    int m_curSetupButtonState = 0;
    uint16_t m_curSetupButtonStatus = 0;
    int m_postSleepHold = 0;
    uint32_t m_lightChannelState = 0;
    uint32_t m_lightLevelState = 0;
    uint32_t m_motionSensitivitySent = 0;
    int m_motionBeep = 0;
    uint32_t m_motionLevel = 0;
    uint32_t m_lightLux = 0;
    uint32_t m_calMaxLightLevel = 1;
    int m_calibrationDelay = 0;
    int m_calibrationRunning = 0;
    int m_motionTestCount = 0;
    int m_motionTestRunning = 0;
    int m_touchBoost = c_touchBoostSeconds;
    uint32_t m_lightPercent = 100;
    uint32_t m_lightBrightness = 100;
    uint32_t m_chanPositionFlippedUp = 1;
    Ring m_lightRing;
    Ring m_brightnessRing;
    uint32_t m_boostStep = 0;
    bool m_wokeDisplay = false;
};
