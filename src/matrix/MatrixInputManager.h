// The panel's requests to the sensor microcontroller (LEDs, infrared,
// volume, microphone gain, backlight, contrast, sensor filters, NV RAM,
// video decoder registers, version) as packets through its handler, and the
// MatrixInterface the application hands out. Without a handler every
// command sends nothing and answers false.
//
// The board's input manager (touch, buttons, USB) is a separate object in
// this program: this one works on the microcontroller's own line.
#pragma once

#include "base/TimerInterface.h"
#include "core/MatrixInterface.h"
#include "core/ServiceRef.h"
#include "matrix/MatrixInputHandler.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class LocalInfo;
class SetupInterface;

class MatrixInputManager : public MatrixInterface, public TimerInterface {
public:
    static constexpr uint8_t c_unknown = 255;
    // The hourly bulb-time update.
    static constexpr int c_bulbTimer = 356;
    // The backlight level on battery power.
    static constexpr uint8_t c_batteryBacklightCap = 80;
    static constexpr uint32_t c_bulbPeriodMs = 3600000;
    // Seconds of a monotonic clock.
    using Clock = std::function<int64_t()>;
    // The steady clock's seconds: the program's clock.
    static int64_t monotonicSeconds();
    static constexpr size_t c_maxNvWrite = 251;
    static constexpr size_t c_maxBlockRead = 257;

    // The settings hold the brightness and the lamp hours; the setup pages
    // show the running time and a download's progress. bulbTime: keep the
    // backlight's running time, updated every hour on the timer manager given.
    MatrixInputManager(std::shared_ptr<MatrixInputHandler> handler, LocalInfo& settings,
        ServiceRef<SetupInterface> setup, bool bulbTime, TimerManager& timers, Clock clock = monotonicSeconds);
    ~MatrixInputManager() override;

    // MatrixInterface.
    int setVolume(int level) override;
    int controlLed(int id, int onTime, int offTime, int repeat, int state) override
    {
        return controlLED(id, onTime, offTime, repeat, state);
    }
    int setContrast(int level) override;
    int setMotionSensitivity(int level) override;
    int setBackLightIntensity(int level) override;
    int getTouchedOnWake() override;
    int endCalibrationData(int pressure, int resistance) override;
    int requestCalibrationData() override;

    bool controlLED(int id, int onTime, int offTime, int repeat, int state);
    bool transmitIR(uint8_t port, uint8_t channel, uint8_t onTime, uint8_t waitTime);
    bool setMicrophoneGain(int gain);
    bool toneGenerate(int tone);
    bool readLightLevel();
    bool powerOff();
    bool reboot();
    bool isHcs12() const override { return m_hcs12; }
    // Queries the version when the id is not known yet.
    int getHardwareId();
    int getScreenSize();
    static int screenSizeOf(int hardwareId);
    bool getVersion(int* major, int* minor, int* build, int* screenSize);
    bool readNvRam(uint8_t bank, uint8_t offset, uint8_t* buffer, size_t length);
    bool writeNvRam(uint8_t bank, uint8_t offset, const uint8_t* data, size_t length);
    bool queryBlock(uint8_t a, uint8_t b, uint8_t* buffer, size_t length);
    bool writeVideoDecoder(uint8_t reg, uint8_t value);
    int16_t readVideoDecoder(uint8_t reg);
    // New firmware: the reading loop is stopped for the download and started
    // again, and the filters sent again, whatever the download's result.
    bool upgradeMicrocontroller(const char* path, int target);
    // Lets the microcontroller settle (1 s), then sends the filters and 'Q' 0.
    bool initFilters(int settleMs = 1000);
    bool sendFilters();
    bool sendQ30();
    bool sendQ0();

    MatrixInputHandler* handler() const { return m_handler.get(); }

    // Low power: the screen goes off ('P' 1) and on ('P' 0); the awake time
    // is the backlight's running time.
    bool enableLowPowerMode();
    // The docking cradle's latch; the message carries whether codes are
    // required to undock (the passcode store's enable flag).
    bool lockCradle(bool codesRequired);
    bool unlockCradle(bool codesRequired);
    bool disableLowPowerMode();
    void timerDone(int id) override;
    // The larger of the non-volatile "backlight" value and "lampHours".
    void updateBulbTime();
    int64_t bulbTime() const { return m_bulbTime; }
    int64_t gatheredTime() const { return m_totalTime; }

private:
    bool send(std::initializer_list<uint8_t> bytes);
    int64_t now() const { return m_clock(); }

    std::shared_ptr<MatrixInputHandler> m_handler;
    uint8_t m_lightFilter = 2;
    uint8_t m_motionFilter = 0;
    uint8_t m_micGain = c_unknown;
    uint8_t m_backlight = c_unknown;
    uint8_t m_contrast = c_unknown;
    uint8_t m_hardwareId = c_unknown;
    bool m_firstBacklight = true;
    bool m_hcs12 = true;
    std::mutex m_decoderLock;
    bool m_bulbTimeEnabled;
    Clock m_clock;
    LocalInfo& m_settings;
    ServiceRef<SetupInterface> m_setup;
    int64_t m_initialTime;
    // Awake from the start: the first hours count from construction.
    int64_t m_wakeTime;
    int64_t m_sleepTime = 0;
    int64_t m_totalTime = 0;
    int64_t m_bulbTime = 0;
    bool m_wakeStatus = true;
    bool m_sleepStatus = false;
    std::atomic<bool> m_firmwareUpgradeInProgress { false };
};
