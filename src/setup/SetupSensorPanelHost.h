// The program's SetupSensorHost: the panel, the platform, the sensor
// microcontroller, the picture viewer and the dispatchers.
#pragma once

#include "setup/SetupSensorHost.h"

class Panel;

class SetupSensorPanelHost : public SetupSensorHost {
public:
    explicit SetupSensorPanelHost(Panel& panel);

    bool displayInactive() override;
    void noteUserActivity() override;
    void displaySleep() override;
    int sleepBrightness(int fallback) override;
    void suspendSleep() override;
    void resumeSleep() override;
    void setContrast(int value) override;
    void setMotionSensitivity(int value) override;
    void setBackLightIntensity(int value) override;
    bool touchedOnWake() override;
    bool hasLightSensor() override;
    bool hasMotionSensor() override;
    bool isTaveloS() override;
    bool supportsButtonSleep() override { return true; }
    void playSingleBeep() override;
    void startCalibration() override;
    void resolutionButtonPressed() override { }
    void stopPictureView() override;
    void panelShutdownFast() override;
    Address lightLevelAddress() override;
    Address lightChannelAddress() override;
    Address motionChannelAddress() override;
    void sendLevel(const Address& address, uint8_t value) override;
    void sendChannel(const Address& address, bool on) override;

private:
    Address address(int sensor) const;

    Panel& m_panel;
};
