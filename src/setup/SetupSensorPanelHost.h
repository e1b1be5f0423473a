// The program's SetupSensorHost: the panel, the platform, the sensor
// microcontroller, the picture viewer and the dispatchers.
#pragma once

#include "core/ServiceRef.h"
#include "setup/SetupSensorHost.h"

class MatrixInterface;
class Panel;
class PictureViewInterface;

class SetupSensorPanelHost : public SetupSensorHost {
public:
    // matrix: the sensor microcontroller; viewer: the picture viewer that a
    // sleep stops.
    SetupSensorPanelHost(Panel& panel, ServiceRef<MatrixInterface> matrix, ServiceRef<PictureViewInterface> viewer);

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
    ServiceRef<MatrixInterface> m_matrix;
    ServiceRef<PictureViewInterface> m_viewer;
};
