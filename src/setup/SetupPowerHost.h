// What the power page needs beyond the setup pages' own host: the platform's
// power and sleep managers, the panel's display and shutdown handling, its
// popups and the warning level, the sound manager, the sensor
// microcontroller's LEDs, the project's battery and cradle addresses and the
// application's event queue. The program's is SetupPowerPanelHost; tests
// script and record it.
#pragma once

#include "base/GfString.h"

#include <cstdint>

class PowerManager;

class SetupPowerHost {
public:
    // A project address: port and code (channel or level), 0 when not set.
    struct Address {
        uint32_t port = 0;
        uint32_t code = 0;
    };

    virtual ~SetupPowerHost() = default;

    // Null: the platform reports no battery.
    virtual PowerManager* powerManager() = 0;
    virtual bool hasDockingStation() = 0;
    // The platform's sleep manager, when it has one.
    virtual void suspendSleep() = 0;
    virtual void resumeSleep() = 0;

    virtual bool displayInactive() = 0;
    virtual void noteUserActivity() = 0;
    virtual void shutdownSet(uint32_t value) = 0;
    // Sends the project's shutdown string and powers the panel down.
    virtual void shutdownSleep() = 0;
    // Shown on the current page.
    virtual bool hasPopup(const GfString& popup) = 0;
    // Level 70 of port 0: the number of the warning popup's message.
    virtual int warningNumber() = 0;

    // The sound manager's id of the file, 0 when it has none.
    virtual int loadSound(const GfString& path) = 0;
    virtual void playSound(int id) = 0;
    virtual GfString systemSoundDir() = 0;
    // The sensor microcontroller's LED, when it is there.
    virtual void controlLed(int id, int onTime, int offTime, int repeat, int state) = 0;
    // The panel was put into its cradle: the docking event to the panel.
    virtual void postDocked() = 0;

    virtual Address batteryLevelAddress() = 0;
    virtual Address cradleChannelAddress() = 0;
    virtual void sendLevel(const Address& address, uint8_t value) = 0;
    virtual void setChannel(const Address& address, bool on) = 0;
};
