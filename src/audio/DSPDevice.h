// The one PCM output for sound files: opens the ALSA playback PCM of the
// current audio device, configures it for the file about to play, writes
// one period per block, drains and closes it. Everything but forceStopSound
// runs on the sound thread; forceStopSound comes from whoever stops a sound
// and makes a blocked write or drain return.
#pragma once

#include "audio/SampleBlock.h"
#include "base/GfString.h"

#include <alsa/asoundlib.h>

#include <mutex>

class DSPDevice {
public:
    struct AudioParams {
        int channels = 1;
        // Overwritten with the rate the device accepted.
        int sampleRate = 8000;
        int bitsPerSample = 16;
    };

    static DSPDevice* getInstance();

    // The playback PCM of that name (a sound manager's current playback
    // device), in blocking mode; false for none.
    bool openDSP(const GfString& name);
    // 0, or 1 for a bit depth other than 8 or 16.
    int setALSAParams(AudioParams* params);
    // The block length, 0 for an empty block, -1 on a write error.
    int write(const SampleBlock& block, int bitsPerSample);
    void drain();
    void closeDSP();
    void forceStopSound();

    snd_pcm_uframes_t getChunkSize() const { return m_chunkSize; }
    snd_pcm_t* handle() const { return m_handle; }
    int getChannels() const { return m_channels; }

    // The period asked of a device whose largest buffer holds bufferFrames.
    static snd_pcm_uframes_t periodRequest(snd_pcm_uframes_t bufferFrames);

private:
    DSPDevice() = default;

    static DSPDevice* m_pDSPDevice;

    int m_channels = 0;
    int m_sampleRate = 0;
    int m_bitsPerSample = 0;
    int m_bitsPerFrame = 0;
    std::recursive_mutex m_lock;
    snd_pcm_uframes_t m_chunkSize = 0;
    unsigned m_bufferTime = 0;
    snd_pcm_uframes_t m_periodRequest = 0;
    unsigned m_chunkBytes = 0;
    snd_pcm_t* m_handle = nullptr;
    snd_pcm_format_t m_format = SND_PCM_FORMAT_S16_LE;
};
