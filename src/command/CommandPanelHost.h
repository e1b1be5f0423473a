// What the panel group reaches besides the panel itself: the settings store
// (the settings codes), the platform's beeps, sensors, profile support and
// video inputs, the socket-touch server, the panel's dynamic-image resources
// (whether one exists before "^RAF" and "^RMF") and the setup pages' texts
// for the network queries. The program's host is CommandPanelPlatform;
// tests record. Called on the parser thread only.
#pragma once

#include <cstdint>
#include <string>

struct SettingsCommand;

class CommandPanelHost {
public:
    virtual ~CommandPanelHost() = default;

    // LocalInfo::handleCommand.
    virtual void settingsCommand(const SettingsCommand& command) = 0;

    // twice: the double beep. Enabled: the settings' beep option is on.
    virtual bool beepEnabled(bool twice) = 0;
    virtual void beep(bool twice) = 0;

    virtual bool hasLightSensor() = 0;
    virtual bool hasMotionSensor() = 0;
    virtual bool supportsProfiles() = 0;
    // index: 0-based. False when the platform has no video-input interface.
    virtual bool videoInput(uint8_t index, const char* text, bool query) = 0;

    // port: 1024 to 65535.
    virtual void startSocketTouchServer(uint16_t port) = 0;
    virtual void stopSocketTouchServer() = 0;

    virtual bool hasResource(const char* name) = 0;
    // An empty resource of that name, entered in the panel.
    virtual void addResource(const char* name) = 0;

    // The setup pages' network summary ("?PIF") and Wi-Fi text ("?WIF"),
    // refreshed first.
    virtual std::string networkInformation() = 0;
    virtual std::string wifiInformation() = 0;
};
