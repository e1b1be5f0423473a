/*
 * Sets, reads and mutes the levels of one sound card through ALSA, under short names such as "mic"
 * and "vol" that each map to a mixer element and index. The constructor opens the mixer; if that
 * fails, m_failed makes the level and mute calls return false. A name has no effect until
 * addMixerControl has given it an element. The volume calls take m_lock and leave the work to
 * helpers that do not lock. Level 0 on wave or mic sets a faux mute, which an unmute call leaves
 * in place and a later nonzero level lifts.
 */
#include "audio/AudioMixer.h"

#include "audio/PanelPosition.h"
#include "base/Logger.h"
#include "settings/LocalInfo.h"

#include <cmath>
#include <cstdio>

namespace {

Logger* log()
{
    return Logger::Instance();
}

uint8_t low8(uint16_t value)
{
    return static_cast<uint8_t>(value & 0xFF);
}

} // namespace

AudioMixer::AudioMixer(const char* cardName, SoundManagerDeviceType type)
    : m_cardName(cardName ? cardName : "")
    , m_type(type)
{
    // A failed open does not throw: the object stays usable and its calls report failure.
    m_failed = !open();
    // These entries fix only the direction, which decides whether setMixerLevel uses the capture
    // or the playback volume. Their element names stay empty, so a level set now is refused.
    for (const char* name : { "mic", "line", "igain" })
        m_controls[name].capture = true;
    for (const char* name : { "pcm", "vol", "speaker" })
        m_controls[name].capture = false;
}

AudioMixer::~AudioMixer()
{
    close();
}

bool AudioMixer::open()
{
    log()->Log(LogCat::Debug, LogLevel::Diag, "AudioMixer: snd_mixer_open -- card=%s", m_cardName.c_str());
    // The order is ALSA's: open gives an empty mixer, attach binds it to the card, register adds
    // the simple element class and load fills in the elements that findElement searches. Each step
    // answers a negative code on failure, and from attach on, the handle has to be closed before
    // giving up.
    int err = snd_mixer_open(&m_pHandle, 0);
    if (err < 0) {
        log()->Log(
            LogCat::Phal, LogLevel::Error, "AudioMixer: open %s error: %s", m_cardName.c_str(), snd_strerror(err));
        m_pHandle = nullptr;
        return false;
    }
    if ((err = snd_mixer_attach(m_pHandle, m_cardName.c_str())) < 0) {
        log()->Log(
            LogCat::Phal, LogLevel::Error, "AudioMixer: attach %s error: %s", m_cardName.c_str(), snd_strerror(err));
        log()->Log(LogCat::Debug, LogLevel::Diag, "AudioMixer: snd_mixer_open attach error -- m_pHandle=%d", 0);
        close();
        return false;
    }
    if ((err = snd_mixer_selem_register(m_pHandle, nullptr, nullptr)) < 0) {
        log()->Log(LogCat::Phal, LogLevel::Error, "AudioMixer register error: %s", snd_strerror(err));
        close();
        return false;
    }
    if ((err = snd_mixer_load(m_pHandle)) < 0) {
        log()->Log(
            LogCat::Phal, LogLevel::Error, "AudioMixer %s load error: %s", m_cardName.c_str(), snd_strerror(err));
        close();
        return false;
    }
    return true;
}

void AudioMixer::close()
{
    if (m_pHandle != nullptr)
        snd_mixer_close(m_pHandle);
    // Cleared so that the destructor can call this again after open has already closed the handle,
    // and so that findElement sees there is no mixer.
    m_pHandle = nullptr;
}

// Maps a percentage linearly onto the card's own range and rounds to the nearest step. With a
// range of 0 to 31, 75 percent is 2325 / 100 = 23.25, so step 23. The product is held in 32 bits,
// so at 100 percent the range may span at most 21474836 steps.
long AudioMixer::toMixerLevel(int percent, long min, long max)
{
    const float v = static_cast<float>(static_cast<int32_t>(percent * (max - min))) / 100.0f + static_cast<float>(min);
    // The limits below catch a percentage outside 0 to 100 as well as float rounding at the ends
    // of a large range.
    long level = std::lrint(v);
    if (level < min)
        level = min;
    if (level > max)
        level = max;
    return level;
}

// The reverse of toMixerLevel, but not exact, since a card may have fewer than 100 steps: step 23
// of 0 to 31 gives 2300 / 31 = 74.19, so 74 where 75 was set.
int AudioMixer::toPercent(long value, long min, long max)
{
    // A range without width would divide by zero.
    if (max == min)
        return 0;
    return static_cast<int>(std::lrint(static_cast<float>((value - min) * 100) / static_cast<float>(max - min)));
}

bool AudioMixer::isFlippedDown()
{
    return PanelPosition::isLowered();
}

AudioMixer::Control& AudioMixer::control(const std::string& name)
{
    // An unknown name is added here with an empty element, so callers test for the empty element
    // rather than for a missing entry.
    return m_controls[name];
}

// Adding a name again replaces its element, index and direction, including the direction the
// constructor gave it.
void AudioMixer::addMixerControl(const std::string& name, const std::string& element, int index, bool capture)
{
    std::lock_guard lock(m_lock);
    Control& c = control(name);
    c.element = element;
    c.index = index;
    c.capture = capture;
}

snd_mixer_elem_t* AudioMixer::findElement(const Control& c)
{
    if (m_pHandle == nullptr)
        return nullptr;
    snd_mixer_selem_id_t* id = nullptr;
    // The id lives on this function's stack, so it needs no free and must not be kept. The element
    // returned belongs to the mixer handle.
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_name(id, c.element.c_str());
    snd_mixer_selem_id_set_index(id, static_cast<unsigned>(c.index));
    return snd_mixer_find_selem(m_pHandle, id);
}

// Takes no lock: the callers here already hold m_lock. It does not test m_failed either, as
// findElement returns null without a handle.
bool AudioMixer::setMixerLevel(const std::string& name, int left, int right)
{
    Control& c = control(name);
    if (c.element.empty())
        return false;
    snd_mixer_elem_t* elem = findElement(c);
    if (elem == nullptr) {
        log()->Log(
            LogCat::Phal, LogLevel::Error, "AudioMixer: - Invalid mixer control %s,%i", c.element.c_str(), c.index);
        return false;
    }
    // A right level of -1 means the same as left. It has to be tested before the limits are
    // applied, which would turn it into 0.
    if (right == -1)
        right = left;
    left = left < 0 ? 0 : (left > 100 ? 100 : left);
    right = right < 0 ? 0 : (right > 100 ? 100 : right);
    long min = 0;
    long max = 0;
    int err;
    if (c.capture) {
        snd_mixer_selem_get_capture_volume_range(elem, &min, &max);
        err = snd_mixer_selem_set_capture_volume(elem, SND_MIXER_SCHN_FRONT_LEFT, toMixerLevel(left, min, max));
        // The right channel is written only if the left one was accepted and the element is not
        // mono, so err holds the first failure.
        if (err >= 0 && !snd_mixer_selem_is_capture_mono(elem))
            err = snd_mixer_selem_set_capture_volume(elem, SND_MIXER_SCHN_FRONT_RIGHT, toMixerLevel(right, min, max));
    } else {
        snd_mixer_selem_get_playback_volume_range(elem, &min, &max);
        err = snd_mixer_selem_set_playback_volume(elem, SND_MIXER_SCHN_FRONT_LEFT, toMixerLevel(left, min, max));
        if (err >= 0 && !snd_mixer_selem_is_playback_mono(elem))
            err = snd_mixer_selem_set_playback_volume(elem, SND_MIXER_SCHN_FRONT_RIGHT, toMixerLevel(right, min, max));
    }
    // Checked: a card that refuses the value must not read as set.
    if (err < 0) {
        log()->Log(LogCat::Phal, LogLevel::Error, "AudioMixer: setting %s,%i failed: %s", c.element.c_str(), c.index,
            snd_strerror(err));
        return false;
    }
    log()->Log(LogCat::Phal, LogLevel::Diag, "Setting mixer level for %s,%i to %d:%d", c.element.c_str(), c.index, left,
        right);
    return true;
}

bool AudioMixer::getMixerLevel(const std::string& name, int* left, int* right)
{
    // When this returns false, left and right have not been written.
    std::lock_guard lock(m_lock);
    if (m_failed)
        return false;
    Control& c = control(name);
    if (c.element.empty())
        return false;
    snd_mixer_elem_t* elem = findElement(c);
    if (elem == nullptr) {
        log()->Log(
            LogCat::Phal, LogLevel::Error, "AudioMixer: - Invalid mixer control %s,%i", c.element.c_str(), c.index);
        return false;
    }
    long min = 0, max = 0, l = 0, r = 0;
    if (c.capture) {
        snd_mixer_selem_get_capture_volume_range(elem, &min, &max);
        snd_mixer_selem_get_capture_volume(elem, SND_MIXER_SCHN_FRONT_LEFT, &l);
        // If the right channel cannot be read, the left value stands for both.
        if (snd_mixer_selem_get_capture_volume(elem, SND_MIXER_SCHN_FRONT_RIGHT, &r) < 0)
            r = l;
    } else {
        snd_mixer_selem_get_playback_volume_range(elem, &min, &max);
        snd_mixer_selem_get_playback_volume(elem, SND_MIXER_SCHN_FRONT_LEFT, &l);
        if (snd_mixer_selem_get_playback_volume(elem, SND_MIXER_SCHN_FRONT_RIGHT, &r) < 0)
            r = l;
    }
    *left = toPercent(l, min, max);
    *right = toPercent(r, min, max);
    log()->Log(LogCat::Phal, LogLevel::Diag, "Got mixer level for %s as %d:%d", c.element.c_str(), *left, *right);
    return true;
}

// Mutes by the card's own switch and leaves the level alone. False means that the switch could not
// be used, and muteWave and muteMic then work through the level instead.
bool AudioMixer::muteAlsaMixer(const std::string& name, bool mute, bool capture)
{
    const char* who = capture ? "AudioMixer::muteAlsaMixerCapture" : "AudioMixer::muteAlsaMixerPlayback";
    Control& c = control(name);
    if (c.element.empty()) {
        log()->Log(LogCat::Phal, LogLevel::Diag, "%s  -- Device Name Empty", who);
        return false;
    }
    log()->Log(LogCat::Phal, LogLevel::Diag, "%s  -- Device Name: %s", who, c.element.c_str());
    snd_mixer_elem_t* elem = findElement(c);
    if (elem == nullptr) {
        log()->Log(LogCat::Phal, LogLevel::Error, "%s  - Invalid mixer control in mute %s,%i", who, c.element.c_str(),
            c.index);
        return false;
    }
    const bool hasSwitch
        = capture ? snd_mixer_selem_has_capture_switch(elem) : snd_mixer_selem_has_playback_switch(elem);
    if (!hasSwitch) {
        log()->Log(LogCat::Phal, LogLevel::Diag,
            capture ? "AudioMixer::muteMixerCapture - Mixer lacks capture switch... mute not set"
                    : "AudioMixer::muteMixerPlayback - Mixer lacks playback switch... mute not set");
        return false;
    }
    log()->Log(LogCat::Phal, LogLevel::Diag,
        capture ? "%s - Mixer has capture switch" : "%s - Mixer has playback switch", who);
    // Detaching and attaching again rebuilds the card's elements, so the pointer found above is no
    // longer valid and the element must be looked up once more.
    snd_mixer_detach(m_pHandle, m_cardName.c_str());
    snd_mixer_attach(m_pHandle, m_cardName.c_str());
    snd_mixer_load(m_pHandle);
    elem = findElement(c);
    if (elem == nullptr)
        return false;
    // ALSA's switch is on when sound passes, so muting writes 0.
    const int on = mute ? 0 : 1;
    const int err = capture ? snd_mixer_selem_set_capture_switch_all(elem, on)
                            : snd_mixer_selem_set_playback_switch_all(elem, on);
    return err >= 0;
}

bool AudioMixer::waveMuteStored() const
{
    return LocalInfo::getInstance()->getWaveVolumeMute(m_type) != 0;
}

// Only the low byte of a stored volume is the level: 0x0164 gives 0x64, which is 100. A stored
// mute is applied as level 0. No lock is taken here because each setter takes it for itself, so
// another thread's call may come in between two of them.
void AudioMixer::restoreLevels()
{
    LocalInfo* settings = LocalInfo::getInstance();
    setVolume(settings->get(&LocalRecord::volumeMute) ? 0 : low8(settings->get(&LocalRecord::volume)));
    setWaveVolume(settings->getWaveVolumeMute(m_type) ? 0 : low8(settings->getWaveVolume(m_type)));
    setLineVolume(settings->get(&LocalRecord::lineVolumeMute) ? 0 : low8(settings->get(&LocalRecord::lineVolume)));
    setMicVolume(settings->get(&LocalRecord::micVolumeMute) ? 0 : low8(settings->get(&LocalRecord::micVolume)));
}

bool AudioMixer::setWaveVolume(uint8_t level)
{
    std::lock_guard lock(m_lock);
    log()->Log(LogCat::Phal, LogLevel::Diag, "setWaveVolume: level %d", level);
    if (m_failed)
        return false;
    return setWave(level);
}

bool AudioMixer::setWave(uint8_t level)
{
    // The stored mute is looked at before the level, so a level of 0 restored because of it does
    // not set the faux mute.
    if (waveMuteStored()) {
        muteWave(true, level);
        if (m_waveFauxMute)
            return false;
        return setMixerLevel(cWave, level);
    }
    // Level 0 without a stored mute also mutes the card, and the flag records that the level was
    // the cause. The result is false here even when the muting worked.
    if (level == 0) {
        log()->Log(LogCat::Phal, LogLevel::Diag, "setWaveVolume: waveFauxMute set");
        muteWave(true, 0);
        m_waveFauxMute = true;
        return false;
    }
    if (!m_waveFauxMute)
        return setMixerLevel(cWave, level);
    log()->Log(LogCat::Phal, LogLevel::Diag, "setWaveVolume: waveFauxMute unset");
    // Cleared before muteWave, which would otherwise see the flag and return without unmuting.
    // Setting 0 and then 40 thus mutes and sets the flag, then clears it, unmutes and writes 40.
    m_waveFauxMute = false;
    muteWave(false, level);
    return setMixerLevel(cWave, level);
}

bool AudioMixer::muteWaveVolume(bool mute, uint8_t level)
{
    std::lock_guard lock(m_lock);
    log()->Log(LogCat::Phal, LogLevel::Diag, "muteWaveVolume");
    if (m_failed) {
        log()->Log(LogCat::Phal, LogLevel::Diag, "muteWaveVolume: Bad mixer found. Bailing out!");
        return false;
    }
    return muteWave(mute, level);
}

// Runs with m_lock held. Tries the playback switch first; only if that fails is the level itself
// set, to 0 for a mute or back to the given level.
bool AudioMixer::muteWave(bool mute, uint8_t level)
{
    if (!mute && level == 0) {
        log()->Log(LogCat::Phal, LogLevel::Diag, "muteWaveVolume: 0 level, so we are already mute.");
        return true;
    }
    // The silence comes from a level of 0, so an unmute may not end it; setWave does so when a
    // nonzero level arrives. True means there was nothing to do.
    if (!mute && m_waveFauxMute) {
        log()->Log(LogCat::Phal, LogLevel::Diag, "muteWaveVolume: Faux mute set. Not unmuting.");
        return true;
    }
    if (muteAlsaMixer(cWave, mute, false))
        return true;
    return setMixerLevel(cWave, mute ? 0 : level);
}

// Handles the stored mute and the faux mute as setWave does, with the flag again cleared before
// the unmute, but the cases that go on share one write at the end.
bool AudioMixer::setMicVolume(uint8_t level)
{
    std::lock_guard lock(m_lock);
    log()->Log(LogCat::Phal, LogLevel::Diag, "setMicVolume: level %d", level);
    if (m_failed)
        return false;
    if (LocalInfo::getInstance()->get(&LocalRecord::micVolumeMute)) {
        muteMic(true, level);
        if (m_micFauxMute)
            return false;
    } else if (level == 0) {
        log()->Log(LogCat::Phal, LogLevel::Diag, "setMicVolume: micFauxMute set");
        muteMic(true, 0);
        m_micFauxMute = true;
        return false;
    } else if (m_micFauxMute) {
        log()->Log(LogCat::Phal, LogLevel::Diag, "setMicVolume: micFauxMute unset");
        m_micFauxMute = false;
        muteMic(false, level);
    }
    // The internal device's microphone is kept at 0 while the panel is lowered: a request for 60
    // then writes 0.
    const bool down = m_type == SoundDeviceInternal && isFlippedDown();
    return setMixerLevel(cMic, down ? 0 : level);
}

bool AudioMixer::muteMicVolume(bool mute, uint8_t level)
{
    std::lock_guard lock(m_lock);
    log()->Log(LogCat::Phal, LogLevel::Diag, "muteMicVolume");
    if (m_failed) {
        log()->Log(LogCat::Phal, LogLevel::Diag, "muteMicVolume: Bad mixer found. Bailing out!");
        return false;
    }
    return muteMic(mute, level);
}

bool AudioMixer::muteMic(bool mute, uint8_t level)
{
    if (!mute && level == 0) {
        log()->Log(LogCat::Phal, LogLevel::Diag, "muteMicVolume: 0 level, so we are already mute.");
        return true;
    }
    if (!mute && m_micFauxMute) {
        log()->Log(LogCat::Phal, LogLevel::Diag, "muteMicVolume: Faux mute set. Not unmuting.");
        return true;
    }
    // With a working capture switch the level is not touched; the rest serves cards without one.
    if (muteAlsaMixer(cMic, mute, true))
        return true;
    if (mute)
        return setMixerLevel(cMic, 0);
    // Without a switch, unmuting means raising the level, which would open the internal microphone
    // while the panel is lowered. The request is refused and the level left as it is.
    const bool down = m_type == SoundDeviceInternal && isFlippedDown();
    if (down) {
        log()->Log(LogCat::Debug, LogLevel::Diag,
            "AudioMixer::muteMicVolume Ignoring Unmute; m_micFauxMute=%d, type=%d, flippedDown=%d",
            m_micFauxMute ? 1 : 0, static_cast<int>(m_type), 1);
        return false;
    }
    return setMixerLevel(cMic, level);
}

// This setter and the three after it keep no faux mute: 0 is written as an ordinary level, and the
// next call simply replaces it. With a failed mixer the control is not even looked up.
bool AudioMixer::setLineVolume(uint8_t level)
{
    std::lock_guard lock(m_lock);
    log()->Log(LogCat::Phal, LogLevel::Diag, "setLineVolume");
    return !m_failed && setMixerLevel("line", level);
}

bool AudioMixer::setCodecGain(uint8_t level)
{
    std::lock_guard lock(m_lock);
    log()->Log(LogCat::Phal, LogLevel::Diag, "setCodecGain");
    return !m_failed && setMixerLevel("igain", level);
}

bool AudioMixer::setSpeakerVolume(uint8_t level)
{
    std::lock_guard lock(m_lock);
    log()->Log(LogCat::Phal, LogLevel::Diag, "setSpeakerVolume");
    return !m_failed && setMixerLevel("speaker", level);
}

bool AudioMixer::setVolume(uint8_t level)
{
    std::lock_guard lock(m_lock);
    log()->Log(LogCat::Phal, LogLevel::Diag, "setVolume: level %d", level);
    return !m_failed && setMixerLevel("vol", level);
}

bool AudioMixer::setRecordingSource()
{
    std::printf("AudioMixer::setRecordingSource\n");
    return true;
}
