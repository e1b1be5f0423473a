// The sound manager with its mixer, registered by the platform's initialisation.
// The application's registry holds it (App::getSoundManager / App::setSoundManager); the
// subsystem that provides it adds the operations its users call.
#pragma once

class SoundManagerInterface {
public:
    virtual ~SoundManagerInterface() = default;
};
