// A headerless 8 kHz u-law file: the companion of a WAV sound that plays
// while a call holds the speech path. Decoded to 16-bit samples and written
// to the PCM output, 80 bytes (10 ms) at a time.
#pragma once

#include "audio/AudioFile.h"

#include <atomic>
#include <cstdint>

class UlawFile : public AudioFile {
public:
    UlawFile(const char* path, SoundManagerInterface& output);

    void stop() override;

    // G.711 u-law to linear 16 bit.
    static int16_t toLinear(uint8_t ulaw);

protected:
    bool openFile() override;
    bool decodeToDSP(int resampleRate) override;

private:
    long long m_fileSize = 0;
    std::atomic<bool> m_stop { false };
};
