// The refresh of one setup address (0: all of them) from the settings: the
// texts and levels that show a setting, and the setting applied to what uses
// it (sound manager, display and idle timeouts, sleep manager, keyboard).
#include "setup/Setup.h"

#include "core/MatrixInterface.h"
#include "core/SoundManagerInterface.h"
#include "input/KeyboardLayout.h"
#include "phal/PHAL.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "setup/SetupHost.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

// Minutes of the standby and hibernate indexes, and of the idle-page index.
constexpr uint16_t c_sleepMinutes[] = { 0, 15, 30, 60, 120, 180, 240, 0 };
constexpr uint16_t c_idleMinutes[] = { 0, 1, 2, 5, 10, 15, 30, 60, 120, 180, 240, 0 };
constexpr int c_maxDimSeconds = 300;

template <size_t N> uint16_t entry(const uint16_t (&table)[N], unsigned index)
{
    return table[std::min<size_t>(index, N - 1)];
}

GfString decimal(long value)
{
    return GfString(std::to_string(value).c_str());
}

// The settings as percentages: (value x 100 + 50) / 100.
uint8_t percent(int value)
{
    return static_cast<uint8_t>((value * 100 + 50) / 100);
}

bool among(uint16_t address, std::initializer_list<uint16_t> addresses)
{
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

const char* serialSpeedText(uint32_t code)
{
    switch (code) {
    case 9:
        return "1200";
    case 11:
        return "2400";
    case 12:
        return "4800";
    case 13:
        return "9600";
    case 14:
        return "19200";
    case 4098:
        return "115200";
    default:
        return "38400";
    }
}

} // namespace

const GfString& Setup::formatMinutes(uint32_t minutes)
{
    if (minutes == 0)
        m_text = "Off";
    else if (minutes < 60)
        m_text = decimal(minutes) + " m";
    else
        m_text = decimal(minutes / 60) + " h";
    return m_text;
}

const GfString& Setup::formatSeconds(uint32_t seconds)
{
    if (seconds == 0)
        m_text = "Off";
    else if (seconds < 60)
        m_text = decimal(seconds) + " s";
    else if (seconds < 3600)
        m_text = decimal(seconds / 60) + " m";
    else
        m_text = decimal(seconds / 3600) + " h";
    return m_text;
}

void Setup::updateButton(uint16_t address, bool sendLevels)
{
    LocalInfo& s = *m_localInfo;
    PHAL* phal = platform();
    SoundManagerInterface* sound = m_services.sound.get();
    const int device = currentAudioDevice();
    const auto deviceType = static_cast<SoundManagerDeviceType>(device);
    const bool all = address == 0;
    auto in = [&](std::initializer_list<uint16_t> addresses) { return all || among(address, addresses); };

    if (in({ 414, 415 })) {
        KeyboardLayout* layout = KeyboardLayout::getInstance();
        layout->set(s.get(&LocalRecord::keyboard));
        setButtonText(414, layout->getName());
    }
    if (in({ 9, 10 })) {
        const uint16_t value = s.getPanelTimeoutValue();
        setButtonText(37, decimal(value));
        m_host.applyDisplayTimeout(value);
    }
    if (all || (address >= 1117 && address <= 1126))
        updateTimeouts(address);
    if (in({ 25, 26 })) {
        const uint16_t minutes = entry(c_idleMinutes, s.get(&LocalRecord::panelIdle));
        setButtonText(32, formatMinutes(minutes));
        m_host.setIdleTimeout(minutes);
    }
    // The bass switch is inverted: the mixer's flag means "flat".
    if (in({ 149 }) && sound)
        sound->reserved18(s.get(&LocalRecord::bassBoost) == 0 ? 1 : 0);
    if (in({ 6, 7, 8, 441 }) && phal && phal->usesMasterVolume()) {
        const int volume = s.get(&LocalRecord::volume);
        setButtonText(35, decimal(volume));
        if (sendLevels)
            m_host.sendLevel(3, percent(volume));
        const int applied = s.get(&LocalRecord::volumeMute) != 0 ? 0 : volume;
        if (MatrixInterface* matrix = m_services.matrix.get())
            matrix->setVolume(applied);
        if (sound)
            sound->setVolume(static_cast<uint8_t>(applied));
    }
    const bool voip = isVoipActive();
    if (in({ 152, 173 }) && sound) {
        const bool mute = (voip ? s.getVoipVolumeMute(device) : s.getWaveVolumeMute(device)) != 0;
        const int volume = voip ? s.getVoipVolume(device) : s.getWaveVolume(device);
        sound->muteWaveVolume(mute, static_cast<uint8_t>(volume), deviceType);
    }
    if (in({ 442, 150, 151, 171, 172 })) {
        const int wave = s.getWaveVolume(device);
        const int voipVolume = s.getVoipVolume(device);
        setButtonText(43, decimal(wave));
        if (sendLevels)
            m_host.sendLevel(4, percent(wave));
        setButtonText(46, decimal(voipVolume));
        if (sendLevels)
            m_host.sendLevel(9, percent(voipVolume));
        if (sound) {
            const int applied = voip ? (s.getVoipVolumeMute(device) != 0 ? 0 : voipVolume)
                                     : (s.getWaveVolumeMute(device) != 0 ? 0 : wave);
            sound->setWaveVolume(static_cast<uint8_t>(applied), deviceType);
        }
    }
    if (in({ 153, 154, 155 })) {
        const int line = s.get(&LocalRecord::lineVolume);
        setButtonText(44, decimal(line));
        if (sendLevels)
            m_host.sendLevel(5, percent(line));
        if (sound)
            sound->setLineVolume(static_cast<uint8_t>(s.get(&LocalRecord::lineVolumeMute) != 0 ? 0 : line));
    }
    if (in({ 174, 175, 176 })) {
        const int gain = s.getCodecGain(device);
        setButtonText(47, decimal(gain));
        if (sendLevels)
            m_host.sendLevel(10, percent(gain));
        const auto applied = static_cast<uint8_t>(s.getCodecGainMute(device) != 0 ? 0 : gain);
        if (sound) {
            if (phal && phal->supportsSip())
                sound->setMicVolume(applied);
            else
                sound->setCodecGain(applied, deviceType);
        }
    }
    if (in({ 158 }) && sound)
        sound->muteMicVolume(
            s.get(&LocalRecord::micVolumeMute) != 0, static_cast<uint8_t>(s.get(&LocalRecord::micVolume)));
    if (in({ 156, 157 })) {
        const int mic = s.get(&LocalRecord::micVolume);
        setButtonText(45, decimal(mic));
        if (sendLevels)
            m_host.sendLevel(6, percent(mic));
        if (sound)
            sound->setMicVolume(static_cast<uint8_t>(s.get(&LocalRecord::micVolumeMute) != 0 ? 0 : mic));
    }
    if (in({ 14, 15 }))
        setButtonText(42, serialSpeedText(s.getBaudRate()));
    if (in({ 148 }) && sound)
        sound->setSpeakerVolume(s.get(&LocalRecord::headphones) != 0 ? 1 : 0);
}

void Setup::updateTimeouts(uint16_t address)
{
    LocalInfo& s = *m_localInfo;
    PHAL* phal = platform();
    SleepManager* sleep = phal ? phal->getSleepManager() : nullptr;
    const uint32_t page = m_timeoutPage.load();
    const bool all = address == 0;
    auto runs = [&](uint32_t subBlock, uint16_t first) {
        return all || page == subBlock || address == first || address == first + 1;
    };

    bool sleepOff = false;
    if (runs(0, 1119)) {
        const bool seconds = phal && phal->panelTimeoutInSeconds();
        const uint32_t value = s.getPanelTimeoutValue();
        setButtonText(1122, seconds ? formatSeconds(value) : formatMinutes(value));
        if (sleep) {
            const int delay = static_cast<int>(seconds ? value : value * 60);
            sleep->setDisplayOffTime(delay);
            sleep->setDimTime(std::min(delay / 2, c_maxDimSeconds));
        }
        const uint32_t shown = value < 300 ? value * 10 : value < 900 ? value * 2 : value;
        m_host.sendLevel16(407, static_cast<uint16_t>(shown));
        if (value == 0) {
            s.setPanelStandByTimeout(0, 0);
            s.setPanelHibernateTimeout(0, 0);
            sleepOff = true;
        }
    }
    if (sleepOff || runs(1, 1121)) {
        const uint16_t minutes = entry(c_sleepMinutes, s.get(&LocalRecord::panelStandByTimeout));
        setButtonText(1123, formatMinutes(minutes));
        if (sleep)
            sleep->setSleepToStandbyTime(minutes * 60);
        m_host.sendLevel16(408, minutes);
    }
    if (sleepOff || runs(2, 1123)) {
        const uint16_t minutes = entry(c_sleepMinutes, s.get(&LocalRecord::panelHibernateTimeout));
        setButtonText(1124, formatMinutes(minutes));
        if (sleep)
            sleep->setStandbyTime(minutes * 60);
        m_host.sendLevel16(409, minutes);
    }
    if (runs(3, 1125)) {
        const uint16_t minutes = s.getShutdownValue();
        setButtonText(1125, formatMinutes(minutes));
        if (sleep)
            sleep->setShutdownTime(minutes * 60);
        m_host.sendLevel16(410, minutes);
    }
}
