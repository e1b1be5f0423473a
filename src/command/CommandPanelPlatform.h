// The program's host of the panel group: the settings store (LocalInfo) and
// the platform (PHAL). The socket-touch server, the panel's resources and the
// setup pages' texts belong to layers above the command language; this host
// logs and drops those requests, and the panel's start-up passes a host
// that overrides them.
#pragma once

#include "command/CommandPanelHost.h"

class CommandPanelPlatform : public CommandPanelHost {
public:
    void settingsCommand(const SettingsCommand& command) override;
    bool beepEnabled(bool twice) override;
    void beep(bool twice) override;
    bool hasLightSensor() override;
    bool hasMotionSensor() override;
    bool supportsProfiles() override;
    // The platform's video-input object: the card commands of "^SLT" and "?SLT".
    bool videoInput(uint8_t index, const char* text, bool query) override;
    void startSocketTouchServer(uint16_t port) override;
    void stopSocketTouchServer() override;
    bool hasResource(const char* name) override;
    void addResource(const char* name) override;
    std::string networkInformation() override;
    std::string wifiInformation() override;
};
