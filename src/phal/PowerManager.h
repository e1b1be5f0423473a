// The platform's power and battery hardware (PHAL::getPowerManager). Every
// operation has a default that answers as a wall-powered panel without a
// battery, which is what the i.MX platform uses as it is.
//
// The operations keep their order; those without a name of their own are
// called powerOperationN after their position N (1 is the first after the
// destructor).
#pragma once

#include <cstddef>
#include <cstdint>

class PowerManager {
public:
    PowerManager() = default;
    virtual ~PowerManager() = default;
    PowerManager(const PowerManager&) = delete;
    PowerManager& operator=(const PowerManager&) = delete;

    virtual int powerOperation1() { return 0; }
    // The one answer the platform relies on: the sleep manager's standby and
    // shutdown countdowns depend on it.
    virtual bool isOnExternalPower() { return true; }
    virtual bool hasBattery() { return false; }
    virtual bool isDocked() { return false; }
    virtual bool isBatteryPresent(int /*index*/) { return false; }
    virtual bool isCharging() { return false; }
    virtual bool isPowerFault(int /*which*/) { return false; }
    virtual int getChargeTime() { return 0; }
    virtual int getRunTime() { return 0; }
    virtual int getChargeLevel() { return 0; }
    virtual int getBatteryLevel(int /*index*/) { return 0; }
    virtual int getBatteryReading(int /*index*/) { return 0; }
    virtual bool isCriticalLevel(int /*which*/) { return false; }
    virtual bool isChargeComplete(int /*which*/) { return false; }
    virtual int powerOperation15() { return 0; }
    virtual int powerOperation16() { return 0; }
    virtual const char* getVersion() { return "v-.--"; }
    virtual int getShutdownReason() { return 0; }
    virtual int powerOperation19() { return 0; }
    virtual void powerOperation20() { }
    virtual void powerOperation21() { }
    virtual int powerOperation22() { return 0; }
    virtual void dockedNotify() { }
    // The sensor microcontroller's cradle report of an undocked panel.
    virtual void undockedNotify() { }
    virtual void powerOperation25() { }
    virtual void setCharging(uint16_t /*a*/, uint16_t /*b*/) { }
    // The bytes of the microcontroller's extended record 0x83, after its code.
    virtual void extendedData(const uint8_t* /*data*/, size_t /*length*/) { }
};
