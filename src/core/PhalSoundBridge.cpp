#include "core/PhalSoundBridge.h"

#include "core/App.h"
#include "core/SoundManagerInterface.h"

namespace {

SoundManagerInterface* sound()
{
    return App::m_pInstance != nullptr ? App::m_pInstance->getSoundManager() : nullptr;
}

} // namespace

int PhalSoundBridge::loadSound(const GfString& path)
{
    SoundManagerInterface* manager = sound();
    return manager != nullptr ? manager->loadSound(path) : 0;
}

int PhalSoundBridge::playSoundById(int id)
{
    SoundManagerInterface* manager = sound();
    return manager != nullptr && manager->playSoundById(id) ? id : 0;
}
