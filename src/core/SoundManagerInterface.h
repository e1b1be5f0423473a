// The sound manager with its mixer, registered by the platform's initialisation.
// The application's registry holds it (App::getSoundManager / App::setSoundManager); the
// subsystem that provides it adds the operations its users call.
#pragma once

#include "base/GfString.h"

class SoundManagerInterface {
public:
    virtual ~SoundManagerInterface() = default;

    // Loads a sound file; its id, 0 when it cannot be loaded.
    virtual int loadSound(const GfString& path)
    {
        (void)path;
        return 0;
    }
    // Plays a loaded sound; state is the caller's visual state number.
    virtual void playSoundById(int id, int state)
    {
        (void)id;
        (void)state;
    }
    // The id of the sound playing now, 0 when none.
    virtual int getPlayingSoundId() { return 0; }
    virtual void stopSound() { }
    // The microphone's volume, 0 to 100, and whether a call or the intercom
    // uses it now.
    virtual void setMicVolume(int volume) { (void)volume; }
    virtual bool isMicActive() { return false; }
    // Whether an intercom session runs, and whether its microphone is muted.
    virtual bool isIntercomActive() { return false; }
    virtual bool isIntercomMicMuted() { return false; }
};
