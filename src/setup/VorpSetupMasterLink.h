// The program's SetupMasterLink: the platform's control-link manager (when it
// has one) and the communication dispatcher. The master lists it opens panel
// through the program's control-link services and scan with the process's
// manager as it is when the list opens (none while the link has not started).
#pragma once

#include "setup/SetupMasterLink.h"

class VORPManager;
class VorpPanelServices;

class VorpSetupMasterLink : public SetupMasterLink {
public:
    // The services outlive every list this link opens.
    explicit VorpSetupMasterLink(VorpPanelServices& services)
        : m_services(services)
    {
    }

    bool hasManager() override;
    bool isMasterOnline() override;
    GfString currentTransportName() override;
    GfString masterIp() override;
    uint16_t stackSystemNumber() override;
    void enableTransports(uint32_t mask, bool enabled) override;
    void updateTransportSettings(uint32_t mask) override;
    std::unique_ptr<MasterScan> openMasterScan(void* owner) override;
    uint16_t getDeviceNumber() override;
    uint16_t getSystemNumber() override;
    void setDeviceNumber(uint16_t number) override;
    void setUserPassword(const char* user, const char* password) override;
    void setRfbServerState(int state) override;

private:
    static VORPManager* manager();

    VorpPanelServices& m_services;
};
