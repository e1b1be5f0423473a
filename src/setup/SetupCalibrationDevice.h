// The touch sensitivity page of panels with a resistive touch screen, which
// the sensor microcontroller measures. Three numbers set how sensitive that
// is: pressure, resistance and tolerance. They live in three places kept in
// step here: the local settings, the microcontroller (pressure and
// resistance), and the non-volatile entry "sensitivity" ("300 600 40"), which
// survives a reset of the settings.
//
// The page shows the values on texts 584, 583 and 591, steps them with the
// +/- buttons (the setup channel handler changes the settings and calls
// refresh, while no test runs), tests them on the microcontroller, and keeps
// or reverts them; level 99 is the test state: 0 idle, 1 testing, 2 stopped,
// 3 failed.
//
// Runs on the thread that delivers the page's channels (writeSensitivity on
// a telnet connection's); no lock.
#pragma once

#include "core/ServiceRef.h"
#include "setup/SetupPageManager.h"

#include <cstdint>

class LocalInfo;
class MatrixInterface;
class Setup;

class SetupCalibrationDevice : public SetupPageManager {
public:
    static constexpr const char* c_nvName = "sensitivity";
    static constexpr uint16_t c_stateLevel = 99;

    // Restores the calibration from the non-volatile entry when the settings
    // hold none, and hands it to the microcontroller when there is one.
    explicit SetupCalibrationDevice(Setup& owner);

    // Pressure and resistance of the settings to the microcontroller; its
    // result (0: not sent, logged).
    int sendCalibration();
    void enableAdjustButtons(bool enable);
    void refresh();
    // The touch test page shows the values from the start, idle.
    void realize() override { refresh(); }
    void startTest();
    void stopTest();
    void revert();
    void keepCurrent();
    bool isTestRunning() const { return m_testRunning; }
    void setTestFailed();
    // "pressure resistance tolerance" as the non-volatile "sensitivity".
    void writeSensitivity(int pressure, int resistance, int tolerance);

    bool hasMicrocontroller() const { return m_hasMicrocontroller; }

private:
    void showValues(uint32_t pressure, uint32_t resistance, uint32_t tolerance);
    void command(const char* text);

    Setup& m_owner;
    LocalInfo* m_localInfo;
    // The sensor microcontroller, as the setup object was handed it.
    ServiceRef<MatrixInterface> m_matrix;
    bool m_hasMicrocontroller = false;
    uint32_t m_savedPressure = 0;
    uint32_t m_savedResistance = 0;
    uint32_t m_savedTolerance = 0;
    bool m_testRunning = false;
    bool m_testStopped = false;
};
