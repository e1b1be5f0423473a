// The program's answers to the platform that need the layers above it: the
// drawing engine (the platform's resolution check brings it up, and with it
// the frame buffer) and the application's sound manager for the beeps. The
// other operations keep the neutral answers.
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
    // The video expansion box's digital video card while the box answers,
    // and its status values.
    bool hasDigitalVideoCard() override;
    GfString getVideoCardProperty(const char* name) override;

private:
    PhalHost* m_previous;
    PhalSoundBridge m_sound;
};
