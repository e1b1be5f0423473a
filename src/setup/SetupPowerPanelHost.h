// The program's SetupPowerHost: the platform, the panel and its setup values,
// the dispatchers, the sound manager and the sensor microcontroller.
#pragma once

#include "core/ServiceRef.h"
#include "setup/SetupPowerHost.h"

class MatrixInterface;
class Panel;
class SoundManagerInterface;

class SetupPowerPanelHost : public SetupPowerHost {
public:
    // sound: the warnings' sounds; matrix: the sensor microcontroller's LED.
    SetupPowerPanelHost(Panel& panel, ServiceRef<SoundManagerInterface> sound, ServiceRef<MatrixInterface> matrix);

    PowerManager* powerManager() override;
    bool hasDockingStation() override;
    void suspendSleep() override;
    void resumeSleep() override;
    bool displayInactive() override;
    void noteUserActivity() override;
    void shutdownSet(uint32_t value) override;
    void shutdownSleep() override;
    bool hasPopup(const GfString& popup) override;
    int warningNumber() override;
    int loadSound(const GfString& path) override;
    void playSound(int id) override;
    GfString systemSoundDir() override;
    void controlLed(int id, int onTime, int offTime, int repeat, int state) override;
    void postDocked() override;
    Address batteryLevelAddress() override;
    Address cradleChannelAddress() override;
    void sendLevel(const Address& address, uint8_t value) override;
    void setChannel(const Address& address, bool on) override;

private:
    Panel& m_panel;
    ServiceRef<SoundManagerInterface> m_sound;
    ServiceRef<MatrixInterface> m_matrix;
};
