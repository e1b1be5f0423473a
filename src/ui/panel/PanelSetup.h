// The project-wide settings of a project's panelSetup section as the panel
// keeps them: counts, power-up and idle pages, power strings, screen mode,
// infrared ports and sensor addresses. apply stores one element by its tag
// id; what a setting means to other services (dispatcher counts, the build
// number) the panel does after it.
#pragma once

#include "base/GfString.h"

#include <array>
#include <cstdint>
#include <vector>

class PanelSetup {
public:
    static constexpr uint32_t c_userIrSlots = 8;
    static constexpr uint32_t c_maxPortCount = 0xFFFF;

    // A sensor's address on the control link.
    struct SensorAddress {
        uint32_t port = 0;
        uint32_t code = 0;
    };
    enum Sensor : int { LightLevel, LightChannel, MotionChannel, BatteryLevel, CradleChannel, SensorCount };

    // One element: its tag id (the project reader's panel-setup ids) and its
    // text. Tags that mean nothing here are ignored.
    void apply(int id, const char* text);

    // User slot 1..8; false (logged) for any other slot.
    bool setIrOutPortUser(uint32_t user, uint32_t port);
    // The port of user slot index + 1; 0 outside 0..7.
    uint32_t getIrPort(uint32_t index) const;
    bool isIrPort(uint32_t port) const;
    // The zero-based user slot of the port; 0 (logged) when none holds it.
    uint32_t getIrOutPortUser(uint32_t port) const;

    // The highest sensor channel / level code on the port; 0 for none.
    uint16_t getSensorChannelCount(uint32_t port) const;
    uint16_t getSensorLevelCount(uint32_t port) const;

    uint32_t portCount = 0;
    uint32_t setupPort = 0;
    uint32_t addressCount = 0;
    uint32_t channelCount = 0;
    uint32_t levelCount = 0;
    GfString powerUpPage;
    std::vector<GfString> powerUpPopups;
    GfString idlePage;
    GfString incomingVideoCallPage;
    uint32_t feedbackBlinkRate = 100;
    uint32_t marqueeSpeed = 1;
    // The first screen size the file named, kept for the setup pages.
    uint32_t firstScreenWidth = 0;
    uint32_t firstScreenHeight = 0;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint32_t screenRefresh = 0;
    uint32_t screenRotate = 0;
    GfString screenDescription;
    uint32_t pageTracking = 0;
    uint32_t cursor = 0;
    uint32_t brightness = 0;
    std::array<SensorAddress, SensorCount> sensors {};
    std::array<uint32_t, c_userIrSlots> irUserPorts {};
    uint32_t irEmit38 = 0;
    uint32_t irEmit455 = 0;
    uint32_t irRecv38 = 0;
    uint32_t irRecv455 = 0;
    GfString startupString;
    GfString wakeupString;
    GfString sleepString;
    GfString standbyString = "HIBERNATE";
    GfString shutdownString = "SHUTDOWN";
    // Port and channel pushed by the right mouse button; 0 for off.
    uint16_t rightButtonPort = 0;
    uint16_t rightButtonChannel = 0;
    // The channel a right-button pointer press pushes; channel 0 is off.
    void setRightButtonChannel(uint16_t port, uint16_t channel)
    {
        rightButtonPort = port;
        rightButtonChannel = channel;
    }
    uint32_t voipCommandPort = 1;
    GfString buildNumber;

private:
    uint16_t highestCode(uint32_t port, std::initializer_list<Sensor> sensors) const;
};
