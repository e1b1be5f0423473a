#include "program/ProgramSoundPlayer.h"

#include "core/App.h"
#include "core/SoundManagerInterface.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

ProgramSoundPlayer::ProgramSoundPlayer(App& app)
    : m_app(app)
{
}

void ProgramSoundPlayer::stop()
{
    // The sound manager comes and goes with the audio device: asked each time.
    if (SoundManagerInterface* sound = m_app.getSoundManager())
        sound->stopSound();
}

void ProgramSoundPlayer::play(const GfString& path)
{
    if (SoundManagerInterface* sound = m_app.getSoundManager())
        sound->playSound(path);
}

void ProgramSoundPlayer::apply(SetupAudio::List list, const GfString& path)
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (phal == nullptr)
        return;
    switch (list) {
    case SetupAudio::Hit:
        phal->setSingleBeepSound(path);
        break;
    case SetupAudio::Miss:
        phal->setDoubleBeepSound(path);
        break;
    case SetupAudio::NfcTagRead:
        phal->setNfcTagReadSound(path);
        break;
    default:
        phal->setSmartCardReadSound(path);
        break;
    }
}
