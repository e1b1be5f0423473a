// An MPEG audio file decoded with libmad: leading zero bytes and one ID3v2
// tag (with its footer) are skipped; rate and channels come from the first
// frame header.
#pragma once

#include "audio/AudioFile.h"
#include "audio/SampleBlock.h"

#include <mad.h>

#include <atomic>
#include <memory>

class MP3File : public AudioFile {
public:
    MP3File(const char* path, SoundManagerInterface& output);
    ~MP3File() override;

    void stop() override;

    int getChannels() const { return m_channels; }
    int getSampleRate() const { return m_sampleRate; }
    // Public for the parse tests; play calls it.
    bool openFile() override;

    // libmad's 28-bit fixed point to 16 bits, as its example player rounds.
    static int scale(long sample);

protected:
    bool decodeToDSP(int resampleRate) override;

private:
    struct Input;

    void skipZero();
    void skipId3Header();
    void findFrameSync();

    static mad_flow input(void* data, mad_stream* stream);
    static mad_flow output(void* data, const mad_header* header, mad_pcm* pcm);
    static mad_flow error(void* data, mad_stream* stream, mad_frame* frame);

    int m_channels = 2;
    int m_sampleRate = 44100;
    int m_bitsPerSample = 16;
    std::atomic<bool> m_stop { false };
    std::unique_ptr<SampleBlock> m_block;
};
