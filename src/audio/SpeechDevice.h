// The call audio device: one ALSA PCM for playback and one for capture, both
// 8000 Hz, 16-bit signed stereo, interleaved, in 20 ms periods of 160
// frames, with 10 periods of buffer (100 for a USB headset, "plughw:1,0",
// whose clock drifts). Writes and reads recover from underruns and suspends
// in place. A device that cannot be configured is closed and reported, never
// the end of the program.
#pragma once

#include <alsa/asoundlib.h>

#include <cstdint>
#include <string>

class SpeechDevice {
public:
    static constexpr unsigned c_rate = 8000;
    static constexpr int c_channels = 2;
    static constexpr int c_periodFrames = 160;

    SpeechDevice() = default;
    ~SpeechDevice() { close(); }
    SpeechDevice(const SpeechDevice&) = delete;
    SpeechDevice& operator=(const SpeechDevice&) = delete;

    // The buffer count for a device name: 100 for "plughw:1,0..." else 10.
    static int bufferCountFor(const std::string& name);

    // 0, or -1 (playback failure: the device is unusable). A capture PCM
    // that cannot be opened leaves playback alone: capture() is then false
    // and reads give silence.
    int open(const std::string& name);
    void close();
    bool isOpen() const { return m_playback != nullptr; }
    bool capture() const { return m_capture != nullptr; }
    int bufferCount() const { return m_bufferCount; }

    int prepareAndPrime();
    int startCapture();
    // Frames written or an error.
    long write(const int16_t* stereo, int frames);
    // Frames the playback buffer can take.
    long available();
    long read(int16_t* stereo, int frames);

    // The hardware set-up of one PCM: -22 when the rate is not exactly 8000.
    int setHardware(snd_pcm_t* pcm);

private:
    int recover(snd_pcm_t* pcm, int error);

    snd_pcm_t* m_playback = nullptr;
    snd_pcm_t* m_capture = nullptr;
    int m_bufferCount = 10;
    unsigned m_periodUs = 20000;
    int m_writeCount = 0;
    int m_readCount = 0;
};
