// The input manager's operations that concern the i.MX board itself rather
// than its input devices: the backlight (held at 80 % on battery unless the
// settings allow more), the contrast (stored, no hardware), the board id from
// the board-revision file, and the touch controller's tuning written to its
// driver's files. On a board without the sensor microcontroller this is the
// application's MatrixInterface, so the setup pages and the commands reach
// the board through the same calls as on one with it.
#pragma once

#include "core/MatrixInterface.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class IMXPHAL;
class LocalInfo;
class PHALKeeper;

class IMXInputManagerBoard : public MatrixInterface {
public:
    static constexpr int c_batteryBacklightCap = 80;
    static constexpr const char* c_revisionFile = "/proc/qel_board_id/revid";
    static constexpr const char* c_pressureFile = "/sys/bus/spi/devices/spi1.1/pressure";
    static constexpr const char* c_resistanceFile = "/sys/bus/spi/devices/spi1.1/resistance";
    static constexpr const char* c_medianFile = "/sys/bus/spi/devices/spi1.1/median";

    // The keeper's platform, read at each call (the program clears it before
    // the platform goes, and the board may outlive it), and that platform's
    // power manager; the settings say whether the backlight dims on battery.
    IMXInputManagerBoard(PHALKeeper& keeper, LocalInfo& settings);

    int setContrast(int level) override;
    int setBackLightIntensity(int level) override;
    // The board's LED frame: LED 3 lights while the on time is not 0,
    // whatever LED the caller names.
    int controlLed(int id, int onTime, int offTime, int repeat, int state) override;
    // Without a median the driver's median file is left as it is.
    int endCalibrationData(int pressure, int resistance) override
    {
        return endCalibrationData(pressure, resistance, -1);
    }
    int endCalibrationData(int pressure, int resistance, int median);
    // No touch-controller query on this board.
    int requestCalibrationData() override { return 1; }

    bool isHcs12() const override { return false; }
    // Read once it is known; 0 (and read again next time) when the file
    // cannot be read.
    int getHardwareId();
    int contrast() const { return m_contrast.load(); }

private:
    IMXPHAL* platform() const;

    PHALKeeper& m_keeper;
    LocalInfo& m_settings;
    std::atomic<int> m_contrast { -1 };
    std::mutex m_idLock;
    int m_hardwareId = 0;
};
