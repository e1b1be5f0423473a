// What the application object asks of the platform: identity for the start
// banner, the start counter of the non-volatile data, the heap's low-memory
// threshold, its initialisation and start wait, and the screen-off and reboot
// steps. Every path to a reboot goes through here: the application never
// calls the system's reboot itself, and without a platform nothing reboots.
//
// The program's platform is PhalAppPlatform over the PHAL that PHALKeeper
// holds, made by App::init when none was set; tests set one of their own.
#pragma once

#include <cstdint>

class AppPlatform {
public:
    virtual ~AppPlatform() = default;

    virtual const char* getModelName() = 0;
    virtual const char* getVersion() = 0;

    // NvData's start counter ("/tmp/UmData.bin"): the stored value, 0 when the
    // file cannot be read, -1 when the platform has no non-volatile data.
    virtual int64_t getStartCounter() = 0;
    virtual void setStartCounter(uint32_t value) = 0;

    // Bytes; 0 for none.
    virtual uint64_t getLowMemoryThreshold() = 0;
    virtual bool supportsProfiles() = 0;

    // Creates the platform's services, registers them with the application
    // and starts the platform's monitor thread.
    virtual void init() = 0;
    // Until the monitor thread has done its start-up work.
    virtual void waitForStartup() = 0;

    virtual void screenOff(bool backlightOnly) = 0;
    // Prepares the reboot (ends calls, stops the link, saves when asked) and
    // returns to the caller.
    virtual void rebootSystem(bool saveChanges) = 0;
    // The system's reboot with the automatic-boot command. Under an active
    // system root it is recorded, never performed. Returns only when it did
    // not reboot.
    virtual void rebootMachine() = 0;
};
