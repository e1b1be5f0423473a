// The telnet console's host on the panel: the program's settings record, the
// platform in PHALKeeper, the application's services (the setup pages, the
// zero-configuration service), the application's reboot and exit, and the
// position of a panel that lifts, which the program hands over once its panel
// is made.
#pragma once

#include "telnet/TelnetHost.h"
#include "telnet/TelnetServices.h"

class LocalInfo;
class PanelLift;

class TelnetPanelHost : public TelnetHost {
public:
    // The settings record the console reads and switches.
    TelnetPanelHost(LocalInfo& settings, const TelnetServices& services);

    // The program's panel's position for every host (null: raised); not owned.
    static void setLift(const PanelLift* lift);

    bool telnetActive() override;
    int securityProfile() override;
    GfString protectedPasscode() override;
    GfString serialNumber() override;
    GfString productName() override;
    GfString firmwareVersion() override;
    GfString loginLogPath() override;
    bool supportsWireless() override;
    bool supportsPosition() override;
    bool supportsZigbee() override;
    bool supportsTouchAdjust() override;
    bool supportsProfiles() override;
    bool hasZeroConf() override;
    bool setZeroConf(bool enable) override;
    bool zeroConfEnabled() override;
    bool hasMotionSensor() override;
    bool hasLightSensor() override;
    uint64_t largestFreeBlock() override;
    int64_t freeDiskSpace() override;
    void rebootSystem() override;
    void exitProgram(const GfString& reason) override;
    void toggleSetup() override;
    void enableLogCategory(const char* name) override;
    void addEventLog(int id, const char* text) override;
    bool panelRaised() override;

private:
    LocalInfo& m_settings;
    TelnetServices m_services;
};
