// One registered audio device: its ALSA PCM names and its mixer. Built once
// and never changed; the mixer belongs to whoever registered the device.
#pragma once

#include "base/GfString.h"

class SoundManagerDevice {
public:
    SoundManagerDevice() = default;
    // Empty VoIP names fall back to the playback and capture names.
    SoundManagerDevice(
        GfString name, GfString playback, GfString capture, void* mixer, GfString voipPlayback, GfString voipCapture);
    virtual ~SoundManagerDevice() = default;

    const GfString& getName() const { return m_name; }
    const GfString& getPlaybackDevice() const { return m_playback; }
    const GfString& getCaptureDevice() const { return m_capture; }
    void* getMixer() const { return m_mixer; }
    const GfString& getVoipPlaybackDevice() const { return m_voipPlayback; }
    const GfString& getVoipCaptureDevice() const { return m_voipCapture; }

private:
    GfString m_name;
    GfString m_playback;
    GfString m_capture;
    GfString m_voipPlayback;
    GfString m_voipCapture;
    void* m_mixer = nullptr;
};
