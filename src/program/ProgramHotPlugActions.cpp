#include "program/ProgramHotPlugActions.h"

#include "audio/AudioMixer.h"
#include "base/Logger.h"
#include "core/App.h"
#include "core/PictureViewInterface.h"
#include "core/SetupInterface.h"
#include "core/SoundManagerInterface.h"
#include "settings/LocalInfo.h"

ProgramHotPlugActions::ProgramHotPlugActions(App* app, LocalInfo* settings)
    : m_app(app)
    , m_settings(settings)
{
}

ProgramHotPlugActions::~ProgramHotPlugActions()
{
    removeUsbHeadset();
}

App* ProgramHotPlugActions::app() const
{
    return m_app ? m_app : App::m_pInstance;
}

void ProgramHotPlugActions::userPageDownloadReady(const std::string& name)
{
    if (App* a = app(); a && a->getSetup())
        a->getSetup()->userPageDownloadReady(GfString(name.c_str()));
}

void ProgramHotPlugActions::userPageMediaRemoved()
{
    if (App* a = app(); a && a->getSetup())
        a->getSetup()->userPageMediaRemoved();
}

void ProgramHotPlugActions::userKitFileReady(const std::string& line)
{
    if (App* a = app(); a && a->getSetup())
        a->getSetup()->userKitFileReady(GfString(line.c_str()));
}

void ProgramHotPlugActions::refreshAudioDevices()
{
    if (App* a = app(); a && a->getSetup())
        a->getSetup()->refreshAudioDevices();
}

bool ProgramHotPlugActions::pictureViewRunning()
{
    App* a = app();
    return a && a->getPictureView() && a->getPictureView()->isRunning();
}

void ProgramHotPlugActions::stopPictureView()
{
    if (App* a = app(); a && a->getPictureView())
        a->getPictureView()->stopPictureView();
}

void ProgramHotPlugActions::startPictureView(int mode)
{
    if (App* a = app(); a && a->getPictureView())
        a->getPictureView()->startPictureView(mode);
}

bool ProgramHotPlugActions::picturePreviewEnabled()
{
    LocalInfo* settings = m_settings ? m_settings : LocalInfo::getInstance();
    return settings->get(&LocalRecord::picViewPreviewEnable) != 0;
}

bool ProgramHotPlugActions::usbHeadsetPresent()
{
    App* a = app();
    SoundManagerInterface* sound = a ? a->getSoundManager() : nullptr;
    return sound && sound->checkAudioDevExists(SoundDeviceUsbHeadset);
}

bool ProgramHotPlugActions::addUsbHeadset()
{
    App* a = app();
    SoundManagerInterface* sound = a ? a->getSoundManager() : nullptr;
    if (!sound)
        return false;
    auto mixer = std::make_unique<AudioMixer>("hw:1", SoundDeviceUsbHeadset);
    mixer->addMixerControl(AudioMixer::cMic, "Mic", 0, true);
    mixer->addMixerControl(AudioMixer::cWave, "Speaker", 0, false);
    mixer->restoreLevels();
    if (!sound->addAudioDev(
            SoundDeviceUsbHeadset, "USB HS", "plughw:1,0", "plughw:1,0", mixer.get(), "plughw:1,0", "plughw:1,0"))
        return false;
    m_usbMixer = std::move(mixer);
    return true;
}

void ProgramHotPlugActions::removeUsbHeadset()
{
    if (!m_usbMixer)
        return;
    // The device goes before its mixer.
    if (App* a = app())
        if (SoundManagerInterface* sound = a->getSoundManager())
            sound->removeAudioDev(SoundDeviceUsbHeadset);
    m_usbMixer.reset();
}
