// What the platform asks of the application's sound manager: load a sound file
// and play it by the id the load returned. The sound manager of the audio
// subsystem implements it (through the application's adapter).
#pragma once

#include "base/GfString.h"

class PhalSoundManager {
public:
    virtual ~PhalSoundManager() = default;
    virtual int loadSound(const GfString& path) = 0;
    virtual int playSoundById(int id) = 0;
};
