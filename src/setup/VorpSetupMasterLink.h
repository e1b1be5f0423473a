// The program's SetupMasterLink: the platform's control-link manager (when it
// has one) and the communication dispatcher.
#pragma once

#include "setup/SetupMasterLink.h"

class VORPManager;

class VorpSetupMasterLink : public SetupMasterLink {
public:
    bool hasManager() override;
    bool isMasterOnline() override;
    GfString currentTransportName() override;
    GfString masterIp() override;
    uint16_t stackSystemNumber() override;
    void enableTransports(uint32_t mask, bool enabled) override;
    void updateTransportSettings(uint32_t mask) override;
    uint16_t getDeviceNumber() override;
    uint16_t getSystemNumber() override;
    void setDeviceNumber(uint16_t number) override;
    void setUserPassword(const char* user, const char* password) override;
    void setRfbServerState(int state) override;

private:
    static VORPManager* manager();
};
