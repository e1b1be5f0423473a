// The program's answers to the platform that need the layers above it: the
// drawing engine (the platform's resolution check brings it up, and with it
// the frame buffer), the application's sound manager for the beeps, the local
// settings the sleep manager reads, the serial number the platform reads from
// its non-volatile block, and the panel's display sleep, shutdown and wake-up
// that the sleep manager drives.
#pragma once

#include "core/PhalSoundBridge.h"
#include "phal/PhalHost.h"

class ProgramPhalHost : public PhalHost {
public:
    // Registered while it lives; the previous host comes back after.
    ProgramPhalHost();
    ~ProgramPhalHost() override;
    ProgramPhalHost(const ProgramPhalHost&) = delete;
    ProgramPhalHost& operator=(const ProgramPhalHost&) = delete;

    void initGraphic() override;
    PhalSoundManager* getSoundManager() override { return &m_sound; }

    int getBrightness() override;
    bool isAutoDimEnabled() override;
    bool isPanelTimeoutDisabled() override;
    void setSerialNumber(const GfString& serialNumber) override;

    void displaySleep() override;
    void shutdownSleep() override;
    void noteUserActivity() override;

    // The video expansion box's digital video card while the box answers,
    // and its status values.
    bool hasDigitalVideoCard() override;
    GfString getVideoCardProperty(const char* name) override;

private:
    PhalHost* m_previous;
    PhalSoundBridge m_sound;
};
