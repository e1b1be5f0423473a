// The ALSA simple mixer of one sound card, driven by the panel's percentage
// levels. Logical controls ("mic", "pcm", ...) do something only once bound
// to an element; a level of 0 is applied as a mute (a faux mute) that the next
// nonzero level undoes, and the internal microphone stays at 0 while a panel
// with a position sensor is flipped down. One lock per mixer: the mutes
// reload the element list while other threads may set levels.
#pragma once

#include "core/SoundManagerInterface.h"

#include <alsa/asoundlib.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class AudioMixer {
public:
    static constexpr const char* cMic = "mic";
    static constexpr const char* cWave = "pcm";

    AudioMixer(const char* cardName, SoundManagerDeviceType type);
    virtual ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    virtual void restoreLevels();
    virtual bool setMicVolume(uint8_t level);
    virtual bool setLineVolume(uint8_t level);
    virtual bool setWaveVolume(uint8_t level);
    virtual bool muteWaveVolume(bool mute, uint8_t level);
    virtual bool muteMicVolume(bool mute, uint8_t level);
    virtual bool setCodecGain(uint8_t level);
    virtual bool setSpeakerVolume(uint8_t level);
    virtual bool setVolume(uint8_t level);
    virtual bool reserved11(uint8_t value) { return (void)value, false; }
    virtual bool reserved12() { return true; }
    virtual int reserved13() { return 0; }

    void addMixerControl(const std::string& name, const std::string& element, int index, bool capture);
    bool getMixerLevel(const std::string& name, int* left, int* right);
    bool setRecordingSource();

    bool isFailed() const { return m_failed; }
    bool isWaveFauxMuted() const { return m_waveFauxMute; }
    SoundManagerDeviceType getDeviceType() const { return m_type; }

    // Halves go to the even neighbour.
    static long toMixerLevel(int percent, long min, long max);
    static int toPercent(long value, long min, long max);

protected:
    // The internal microphone's rule: a position sensor and not flipped up.
    virtual bool isFlippedDown();

private:
    struct Control {
        std::string element;
        int index = 0;
        bool capture = false;
    };

    bool open();
    void close();
    Control& control(const std::string& name);
    snd_mixer_elem_t* findElement(const Control& c);
    bool setMixerLevel(const std::string& name, int left, int right = -1);
    bool muteAlsaMixer(const std::string& name, bool mute, bool capture);
    bool waveMuteStored() const;
    bool setWave(uint8_t level);
    bool muteWave(bool mute, uint8_t level);
    bool muteMic(bool mute, uint8_t level);

    std::recursive_mutex m_lock;
    snd_mixer_t* m_pHandle = nullptr;
    bool m_failed = false;
    std::string m_cardName;
    SoundManagerDeviceType m_type;
    std::map<std::string, Control> m_controls;
    bool m_waveFauxMute = false;
    bool m_micFauxMute = false;
};
