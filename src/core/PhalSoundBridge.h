// The platform's beeps reach the application's sound manager through this:
// the platform cannot see App, so the program's platform host hands it this
// bridge, which looks the manager up at each call (it may be replaced).
#pragma once

#include "phal/PhalSoundManager.h"

class PhalSoundBridge : public PhalSoundManager {
public:
    int loadSound(const GfString& path) override;
    int playSoundById(int id) override;
};
