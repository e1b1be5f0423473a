// Writes one block as exactly one period of the open PCM: interleaves the
// channels into U8 or S16_LE, completes a short block with silence, and keeps
// writing through underruns and suspends. Made on the stack for one write.
#pragma once

#include "audio/SampleBlock.h"

#include <alsa/asoundlib.h>

class SampleEncoder {
public:
    SampleEncoder(snd_pcm_t* pcm, snd_pcm_uframes_t chunk, int channels, int bitsPerSample);

    // The block length, 0 for an empty block, -1 on a write error.
    int write(const SampleBlock& block);

private:
    void recoverUnderrun();
    void resumeSuspended();

    snd_pcm_t* m_pcm;
    snd_pcm_uframes_t m_chunk;
    int m_channels;
    int m_bits;
};
