// What the sensor page needs beyond the setup pages' own host: the panel's
// display sleep, the sleep manager's brightness, the sensor microcontroller
// (contrast, motion sensitivity, backlight, the button held at start), the
// platform's sensors and beeps, the touch calibration, the picture viewer,
// the fast shutdown and the project's sensor addresses. The program's is
// SetupSensorPanelHost; tests drive a recording one.
#pragma once

#include <cstdint>

class SetupSensorHost {
public:
    // A project address: port and code, 0 when not set.
    struct Address {
        uint32_t port = 0;
        uint32_t code = 0;
        bool set() const { return port != 0 && code != 0; }
    };

    virtual ~SetupSensorHost() = default;

    virtual bool displayInactive() = 0;
    virtual void noteUserActivity() = 0;
    virtual void displaySleep() = 0;
    // The sleep manager's brightness; fallback without one.
    virtual int sleepBrightness(int fallback) = 0;
    virtual void suspendSleep() = 0;
    virtual void resumeSleep() = 0;

    // Each does nothing without the microcontroller link.
    virtual void setContrast(int value) = 0;
    virtual void setMotionSensitivity(int value) = 0;
    virtual void setBackLightIntensity(int value) = 0;
    virtual bool touchedOnWake() = 0;

    virtual bool hasLightSensor() = 0;
    virtual bool hasMotionSensor() = 0;
    // The panel models that calibrate their touch screen from the button.
    virtual bool isTaveloS() = 0;
    virtual bool supportsButtonSleep() = 0;
    virtual void playSingleBeep() = 0;
    virtual void startCalibration() = 0;
    virtual void resolutionButtonPressed() = 0;
    virtual void stopPictureView() = 0;
    // Sends the shutdown string and powers the panel down.
    virtual void panelShutdownFast() = 0;

    virtual Address lightLevelAddress() = 0;
    virtual Address lightChannelAddress() = 0;
    virtual Address motionChannelAddress() = 0;
    virtual void sendLevel(const Address& address, uint8_t value) = 0;
    // Pushed to the master, then set.
    virtual void sendChannel(const Address& address, bool on) = 0;
};
