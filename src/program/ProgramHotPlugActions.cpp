/*
 * Forwards hot-plug events to the setup pages, picture viewer and sound manager held by App. Each
 * is looked up anew at every call, so one that is not registered turns the call into a no-op or a
 * false. The only state owned here is the headset's mixer, kept from a successful addUsbHeadset
 * until removeUsbHeadset.
 */
#include "program/ProgramHotPlugActions.h"

#include "audio/AudioMixer.h"
#include "base/Logger.h"
#include "core/App.h"
#include "core/PictureViewInterface.h"
#include "core/SetupInterface.h"
#include "core/SoundManagerInterface.h"
#include "settings/LocalInfo.h"

ProgramHotPlugActions::ProgramHotPlugActions(App& app, LocalInfo& settings)
    : m_app(app)
    , m_settings(settings)
{
}

ProgramHotPlugActions::~ProgramHotPlugActions()
{
    // Run here because the sound manager was given a raw pointer to the mixer, which dies with
    // this object.
    removeUsbHeadset();
}

void ProgramHotPlugActions::userPageDownloadReady(const std::string& name)
{
    if (m_app.getSetup())
        m_app.getSetup()->userPageDownloadReady(GfString(name.c_str()));
}

void ProgramHotPlugActions::userPageMediaRemoved()
{
    if (m_app.getSetup())
        m_app.getSetup()->userPageMediaRemoved();
}

void ProgramHotPlugActions::userKitFileReady(const std::string& line)
{
    if (m_app.getSetup())
        m_app.getSetup()->userKitFileReady(GfString(line.c_str()));
}

void ProgramHotPlugActions::refreshAudioDevices()
{
    if (m_app.getSetup())
        m_app.getSetup()->refreshAudioDevices();
}

bool ProgramHotPlugActions::pictureViewRunning()
{
    return m_app.getPictureView() && m_app.getPictureView()->isRunning();
}

void ProgramHotPlugActions::stopPictureView()
{
    if (m_app.getPictureView())
        m_app.getPictureView()->stopPictureView();
}

void ProgramHotPlugActions::startPictureView(int mode)
{
    if (m_app.getPictureView())
        m_app.getPictureView()->startPictureView(mode);
}

bool ProgramHotPlugActions::picturePreviewEnabled()
{
    return m_settings.get(&LocalRecord::picViewPreviewEnable) != 0;
}

bool ProgramHotPlugActions::usbHeadsetPresent()
{
    SoundManagerInterface* sound = m_app.getSoundManager();
    return sound && sound->checkAudioDevExists(SoundDeviceUsbHeadset);
}

bool ProgramHotPlugActions::addUsbHeadset()
{
    SoundManagerInterface* sound = m_app.getSoundManager();
    if (!sound)
        return false;
    // Held locally until the sound manager accepts the device: on refusal it is freed on return
    // and m_usbMixer stays as it was.
    auto mixer = std::make_unique<AudioMixer>("hw:1", SoundDeviceUsbHeadset);
    mixer->addMixerControl(AudioMixer::cMic, "Mic", 0, true);
    mixer->addMixerControl(AudioMixer::cWave, "Speaker", 0, false);
    mixer->restoreLevels();
    if (!sound->addAudioDev(
            SoundDeviceUsbHeadset, "USB HS", "plughw:1,0", "plughw:1,0", mixer.get(), "plughw:1,0", "plughw:1,0"))
        return false;
    // Moving the unique_ptr does not move the mixer, so the pointer passed to addAudioDev stays
    // valid.
    m_usbMixer = std::move(mixer);
    return true;
}

void ProgramHotPlugActions::removeUsbHeadset()
{
    // No mixer means no device was added here, so the destructor's call after an unplug does
    // nothing.
    if (!m_usbMixer)
        return;
    // The device goes before its mixer.
    if (SoundManagerInterface* sound = m_app.getSoundManager())
        sound->removeAudioDev(SoundDeviceUsbHeadset);
    m_usbMixer.reset();
}
