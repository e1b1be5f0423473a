// A RIFF/WAVE file of 8- or 16-bit PCM, one or two channels; chunks other
// than "fmt " and "data" (a "LIST" of tags) are skipped.
#pragma once

#include "audio/AudioFile.h"

#include <atomic>

class WaveFile : public AudioFile {
public:
    WaveFile(const char* path, SoundManagerInterface& output);

    void stop() override;

    int getChannels() const { return m_channels; }
    int getSampleRate() const { return m_sampleRate; }
    int getBitsPerSample() const { return m_bitsPerSample; }

    // Public for the parse tests; play calls it.
    bool openFile() override;

protected:
    int getFragment() override { return m_fragment; }
    bool decodeToDSP(int resampleRate) override;

private:
    // Skips chunks up to one named id; its size, -1 on a short read.
    long long findChunk(const char* id, long long& headerBytes);

    int m_channels = 0;
    int m_sampleRate = 0;
    int m_bitsPerSample = 0;
    long long m_samples = 0;
    std::atomic<bool> m_stop { false };
    int m_fragment = 0x8000f;
    int m_blockSize = 1152;
};
