// The sound commands of the panel: "@SOU" plays a sound of the project (or
// stops the one playing), "^VOL" and "^MUT" set the wave volume and its mute
// of an audio device (on a platform with one master volume: that volume and
// its mute, which the setup pages apply), "^ADS" the chosen audio device, "^ICT" switches the
// intercom's test mode on ("ON...") or off (anything else) on a panel with
// SIP. The settings change in the record only; the file is written at the
// next save. A missing sound manager makes a command do nothing.
#include "ui/panel/PanelDeviceControl.h"

#include "base/Logger.h"
#include "core/SoundManagerInterface.h"
#include "event/ChannelDispatcher.h"
#include "event/CommandData.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "ui/widgets/StateFiles.h"

#include <cstring>

namespace {

constexpr uint16_t c_masterVolumeChannel = 441;
constexpr uint16_t c_waveVolumeChannel = 442;
constexpr uint16_t c_waveMuteChannel = 152;
constexpr uint16_t c_audioSelectChannel = 1143;

void push(uint16_t channel)
{
    ChannelDispatcher::getInstance()->sendChannel(0, channel, 1, nullptr);
}

SoundManagerDeviceType deviceOf(uint16_t word)
{
    return word <= SoundDeviceBtHeadset ? static_cast<SoundManagerDeviceType>(word) : SoundDeviceNone;
}

bool singleVolume()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal != nullptr && phal->usesMasterVolume();
}

void playProjectSound(SoundManagerInterface* manager, const char* name)
{
    if (manager == nullptr)
        return;
    if (name[0] == '\0') {
        manager->stopSound();
        return;
    }
    // The name comes from the master: only a file inside the sounds folder.
    const GfString path = StateFiles::soundPath(GfString(name));
    if (path.empty()) {
        Logger::Instance()->Log(LogCat::Command, LogLevel::Warn,
            "Panel::executeCommand refused sound name [%s]: outside the project", name);
        return;
    }
    manager->playSound(path);
}

void intercomTestMode(SoundManagerInterface* manager, const char* word)
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (phal == nullptr || !phal->supportsSip() || manager == nullptr)
        return;
    if (std::strncmp(word, "ON", 2) == 0)
        manager->enableTestMode();
    else
        manager->disableTestMode();
}

} // namespace

bool PanelDeviceControl::executeSoundCommand(CommandData& data)
{
    const uint16_t* words = data.record<CmdWordsRecord>().values;
    LocalInfo* settings = LocalInfo::getInstance();
    SoundManagerInterface* const sound = m_parts.services.soundManager.get();
    switch (data.id) {
    case 145: {
        CmdTextRecord& text = data.record<CmdTextRecord>();
        text.text[CommandData::c_textSize - 1] = '\0';
        playProjectSound(sound, text.text);
        return true;
    }
    case 196: {
        if (singleVolume()) {
            settings->setVolume(words[0]);
            push(c_masterVolumeChannel);
            return true;
        }
        const uint8_t level = static_cast<uint8_t>(words[0] > 100 ? 100 : words[0]);
        settings->setWaveVolume(level, words[1]);
        // Applied at once: the level is heard without a visit to the setup pages.
        if (SoundManagerInterface* manager = sound)
            manager->setWaveVolume(level, deviceOf(words[1]));
        push(c_waveVolumeChannel);
        return true;
    }
    case 197: {
        // The master volume's mute is on for a number other than 0, the
        // reverse of a device's wave mute.
        if (singleVolume()) {
            settings->setVolumeMute(words[0] != 0 ? 1 : 0);
            push(c_masterVolumeChannel);
            return true;
        }
        const bool mute = words[0] == 0;
        settings->setWaveVolumeMute(mute ? 1 : 0, words[1]);
        if (SoundManagerInterface* manager = sound) {
            const SoundManagerDeviceType device = deviceOf(words[1]);
            const int type = device == SoundDeviceCurrent ? manager->getAudio() : device;
            manager->muteWaveVolume(mute, static_cast<uint8_t>(settings->getWaveVolume(type) & 0xFF), device);
        }
        push(c_waveMuteChannel);
        return true;
    }
    case 198:
        settings->setAudioSelect(words[0]);
        if (SoundManagerInterface* manager = sound)
            if (manager->checkAudioDevExists(deviceOf(words[0])))
                manager->setAudio(deviceOf(words[0]));
        push(c_audioSelectChannel);
        return true;
    case 252: {
        CmdTextRecord& text = data.record<CmdTextRecord>();
        text.text[CommandData::c_textSize - 1] = '\0';
        intercomTestMode(sound, text.text);
        return true;
    }
    default:
        return false;
    }
}
