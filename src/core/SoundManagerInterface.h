// The sound service: sound files played by path or id, the audio devices and
// their ALSA PCM names, levels and mutes. The application's registry holds it
// (App::getSoundManager / App::setSoundManager); the audio subsystem's
// SoundManager implements it. The bodies here answer as a platform with only
// the internal device and no sound.
#pragma once

#include "base/GfString.h"

#include <cstdint>

// 0 in a query: the current device; 4: none, before the first selection.
enum SoundManagerDeviceType : int {
    SoundDeviceCurrent = 0,
    SoundDeviceInternal = 1,
    SoundDeviceUsbHeadset = 2,
    SoundDeviceBtHeadset = 3,
    SoundDeviceNone = 4,
};

class SoundManagerInterface {
public:
    virtual ~SoundManagerInterface() = default;

    // The id of a sound file, 0 when it cannot be opened.
    virtual int loadSound(const GfString& path)
    {
        (void)path;
        return 0;
    }
    virtual bool playSoundById(int id)
    {
        (void)id;
        return false;
    }
    // The views pass their visual state number; the sound is the same.
    void playSoundById(int id, int state)
    {
        (void)state;
        playSoundById(id);
    }
    // Returns at once; the file plays on the sound service's thread.
    virtual int playSound(const GfString& path)
    {
        (void)path;
        return 0;
    }
    virtual void stopSound() { }
    // The id of the sound playing now, 0 when none.
    virtual int getPlayingSoundId() { return 0; }
    virtual void enableTestMode() { }
    virtual void disableTestMode() { }
    // Whether an intercom session runs, and whether its microphone is muted.
    virtual bool isIntercomActive() { return false; }
    virtual bool isIntercomMicMuted() { return false; }

    // Levels are percentages 0..100.
    virtual bool setVolume(uint8_t level) { return (void)level, false; }
    virtual bool setWaveVolume(uint8_t level, SoundManagerDeviceType type) { return (void)level, (void)type, false; }
    virtual bool muteWaveVolume(bool mute, uint8_t level, SoundManagerDeviceType type)
    {
        return (void)mute, (void)level, (void)type, false;
    }
    virtual bool setMicVolume(uint8_t level) { return (void)level, false; }
    virtual bool muteMicVolume(bool mute, uint8_t level) { return (void)mute, (void)level, false; }
    virtual bool setLineVolume(uint8_t level) { return (void)level, false; }
    virtual bool setCodecGain(uint8_t gain, SoundManagerDeviceType type) { return (void)gain, (void)type, false; }
    virtual bool reserved18(uint8_t value) { return (void)value, false; }
    virtual bool setSpeakerVolume(uint8_t level) { return (void)level, false; }
    // Whether a call or the intercom uses the microphone now.
    virtual bool isMicActive() { return false; }

    // Audio devices.
    virtual bool checkAudioDevExists(SoundManagerDeviceType type) { return type == SoundDeviceInternal; }
    virtual bool setAudio(SoundManagerDeviceType type) { return type == SoundDeviceInternal; }
    virtual SoundManagerDeviceType getAudio() { return SoundDeviceInternal; }
    virtual GfString getPlaybackDevice(SoundManagerDeviceType type) { return (void)type, GfString(); }
    virtual GfString getCaptureDevice(SoundManagerDeviceType type) { return (void)type, GfString(); }
    virtual GfString getVoipPlaybackDevice(SoundManagerDeviceType type) { return (void)type, GfString(); }
    virtual GfString getVoipCaptureDevice(SoundManagerDeviceType type) { return (void)type, GfString(); }
    virtual bool addAudioDev(SoundManagerDeviceType type, GfString name, GfString playback, GfString capture,
        void* mixer, GfString voipPlayback, GfString voipCapture)
    {
        (void)type, (void)name, (void)playback, (void)capture, (void)mixer, (void)voipPlayback, (void)voipCapture;
        return false;
    }
    virtual bool removeAudioDev(SoundManagerDeviceType type) { return (void)type, false; }
};
