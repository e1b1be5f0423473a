// The panel's one sound service. Requests record a single pending path (a
// new one stops the sound playing) and wake the "SoundManager" thread, which
// plays the newest path through a player of its kind; while a call holds the
// speech path a WAV request plays its u-law companion from "/opt/sounds".
// The same object keeps the registry of audio devices (internal, USB and
// Bluetooth headsets) with one current device, announced to the master on
// port 1, and forwards the level operations to the device's mixer.
//
// Two locks, never held together: the data lock over the sound table, the
// pending path and the player; the device lock over the device table.
#pragma once

#include "audio/SoundManagerDevice.h"
#include "base/NamedThread.h"
#include "core/ServiceRef.h"
#include "core/SoundManagerInterface.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

class AudioFile;
class AudioMixer;
class IntercomInterface;

class SoundManager : public SoundManagerInterface {
public:
    // intercom: the intercom whose calls hold the speech path and whose test
    // mode and microphone this manager reports. sound: whether the platform
    // has sound output; without it nothing plays and no thread starts.
    explicit SoundManager(ServiceRef<IntercomInterface> intercom, bool sound = true);
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    using SoundManagerInterface::playSoundById;

    int loadSound(const GfString& path) override;
    bool playSoundById(int id) override;
    int playSound(const GfString& path) override;
    void stopSound() override;
    int getPlayingSoundId() override { return m_playingId.load(); }
    void enableTestMode() override;
    void disableTestMode() override;
    // Asked of the intercom, which carries the calls of
    // "^ICS": its audio active, its microphone muted.
    bool isIntercomActive() override;
    bool isIntercomMicMuted() override;

    bool setVolume(uint8_t level) override;
    bool setWaveVolume(uint8_t level, SoundManagerDeviceType type) override;
    bool muteWaveVolume(bool mute, uint8_t level, SoundManagerDeviceType type) override;
    bool setMicVolume(uint8_t level) override;
    bool muteMicVolume(bool mute, uint8_t level) override;
    bool setLineVolume(uint8_t level) override;
    bool setCodecGain(uint8_t gain, SoundManagerDeviceType type) override;
    bool reserved18(uint8_t value) override;
    bool setSpeakerVolume(uint8_t level) override;

    bool checkAudioDevExists(SoundManagerDeviceType type) override;
    bool setAudio(SoundManagerDeviceType type) override;
    SoundManagerDeviceType getAudio() override { return m_currentDevice.load(); }
    GfString getPlaybackDevice(SoundManagerDeviceType type) override;
    GfString getCaptureDevice(SoundManagerDeviceType type) override;
    GfString getVoipPlaybackDevice(SoundManagerDeviceType type) override;
    GfString getVoipCaptureDevice(SoundManagerDeviceType type) override;
    bool addAudioDev(SoundManagerDeviceType type, GfString name, GfString playback, GfString capture, void* mixer,
        GfString voipPlayback, GfString voipCapture) override;
    bool removeAudioDev(SoundManagerDeviceType type) override;
    void removeAllAudioDev();

    // The mixer of a device (0: the current one), null when absent.
    AudioMixer* getMixer(SoundManagerDeviceType type);

    // The u-law companion of a WAV path: "/opt/sounds/<base>.ul" under the
    // system root.
    static GfString ulawCompanion(const GfString& path);

    // Whether the sound thread runs (false without sound output).
    bool hasThread() const { return m_thread.started(); }

private:
    enum class Kind { Insert, Remove, Active };

    IntercomInterface* intercom() const { return m_intercom.get(); }

    // Entry of the "SoundManager" thread: runs the manager passed as the
    // first argument.
    void run();
    std::unique_ptr<AudioFile> makePlayer(const GfString& path);
    const SoundManagerDevice* getSoundManagerDev(SoundManagerDeviceType type);
    void notifyAudioDevice(Kind kind, SoundManagerDeviceType type);

    std::recursive_mutex m_dataLock;
    std::map<int, GfString> m_sounds;
    std::unique_ptr<AudioFile> m_player;
    GfString m_pendingPath;
    bool m_wake = false;
    bool m_quit = false;
    std::condition_variable_any m_wakeUp;
    std::atomic<int> m_playingId { 0 };
    int m_nextId = 1;
    bool m_disabled = false;
    ServiceRef<IntercomInterface> m_intercom;
    NamedThread m_thread;

    std::recursive_mutex m_deviceLock;
    std::map<SoundManagerDeviceType, std::unique_ptr<SoundManagerDevice>> m_devices;
    std::atomic<SoundManagerDeviceType> m_currentDevice { SoundDeviceNone };
};
