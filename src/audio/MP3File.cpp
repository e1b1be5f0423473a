/*
 * Plays an MP3 file by letting libmad decode it and passing the samples to the sound device in
 * blocks. openFile steps over leading zeros and an ID3 tag to the first frame, reads rate and
 * channels there and leaves the descriptor on that frame for decodeToDSP. The decoder then calls
 * input for more bytes, output for each decoded frame and error for damaged ones, all sharing one
 * Input. stop sets m_stop, which input and output check to break off the decoding.
 */
#include "audio/MP3File.h"

#include "audio/DSPDevice.h"
#include "base/Logger.h"

#include "audio/MadLibrary.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr std::size_t c_inputSize = 40000;

} // namespace

// The state of one decodeToDSP run, handed to the callbacks as their void pointer. It lives on
// that method's stack and borrows the descriptor without closing it. The buffer is larger than
// c_inputSize by MAD_BUFFER_GUARD, so the end padding fits even after a full read.
struct MP3File::Input {
    int fd = -1;
    std::vector<unsigned char> buffer;
    std::size_t length = 0;
    bool eof = false;
    bool failed = false;
    MP3File* file = nullptr;
    long limit = SampleBlock::c_maxFrames;
};

MP3File::MP3File(const char* path, SoundManagerInterface& output)
    : AudioFile(path, output)
    , m_block(std::make_unique<SampleBlock>())
{
}

MP3File::~MP3File() = default;

void MP3File::stop()
{
    // The flag first: a write that returns while the device is being
    // stopped must find it, or the play writes on.
    m_stop = true;
    DSPDevice::getInstance()->forceStopSound();
}

// Turns libmad's fixed-point value, where MAD_F_ONE is 1.0, into a 16-bit sample. It adds half an
// output step to round, clips, then shifts by 13, as MAD_F_FRACBITS is 28. So 0.5, or 0x08000000,
// gives 16384, and full scale gives 32767 instead of overflowing.
int MP3File::scale(long sample)
{
    sample += 1L << (MAD_F_FRACBITS - 16);
    if (sample >= MAD_F_ONE)
        sample = MAD_F_ONE - 1;
    else if (sample < -MAD_F_ONE)
        sample = -MAD_F_ONE;
    return static_cast<int>(sample >> (MAD_F_FRACBITS + 1 - 16));
}

void MP3File::skipZero()
{
    int skipped = 0;
    unsigned char byte = 0;
    ::lseek(m_fd, 0, SEEK_SET);
    while (::read(m_fd, &byte, 1) == 1) {
        // The byte just read belongs to the tag or frame, so the position goes back by one for
        // skipId3Header.
        if (byte != 0) {
            ::lseek(m_fd, -1, SEEK_CUR);
            break;
        }
        ++skipped;
    }
    if (skipped > 0)
        log()->Log(LogCat::Misc, LogLevel::Error, "MP3File::skipZero skipped=%d", skipped);
}

void MP3File::skipId3Header()
{
    const off_t start = ::lseek(m_fd, 0, SEEK_CUR);
    unsigned char header[10];
    // Every way out that finds no tag returns to the starting position, so no audio bytes are
    // lost.
    if (readFully(header, sizeof header) != 10) {
        log()->Log(LogCat::Misc, LogLevel::Error, "MP3File::SkipId3Header: could not read header");
        ::lseek(m_fd, start, SEEK_SET);
        return;
    }
    ::lseek(m_fd, start, SEEK_SET);
    if (std::memcmp(header, "ID3", 3) != 0)
        return;
    // The tag size has seven bits in each byte, and the 10-byte header is not part of it. Size
    // bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so 267 bytes are skipped.
    long length
        = ((header[6] & 0x7F) << 21 | (header[7] & 0x7F) << 14 | (header[8] & 0x7F) << 7 | (header[9] & 0x7F)) + 10;
    // This flag announces a footer of another 10 bytes, which the size leaves out as well.
    if (header[5] & 0x10)
        length += 10;
    log()->Log(LogCat::Misc, LogLevel::Diag, "MP3File::SkipId3Header skipped=%ld", length);
    ::lseek(m_fd, start + length, SEEK_SET);
}

void MP3File::findFrameSync()
{
    const off_t start = ::lseek(m_fd, 0, SEEK_CUR);
    // Read in pieces: a byte-by-byte search of a large tagless file is slow.
    std::vector<unsigned char> piece(4096);
    off_t at = start;
    int examined = 0;
    unsigned char previous = 0;
    bool havePrevious = false;
    for (;;) {
        const long r = readFully(piece.data(), piece.size());
        if (r <= 0)
            break;
        for (long i = 0; i < r; ++i) {
            // A frame starts with eleven set bits. The previous byte is carried from one piece to
            // the next, so a pair split between them is found: with 0xFF last in the first 4096
            // bytes, i is 0 and the seek goes to start + 4095.
            if (havePrevious && previous == 0xFF && (piece[static_cast<std::size_t>(i)] & 0xE0) == 0xE0) {
                ::lseek(m_fd, at + i - 1, SEEK_SET);
                return;
            }
            if (havePrevious)
                ++examined;
            previous = piece[static_cast<std::size_t>(i)];
            havePrevious = true;
        }
        at += r;
    }
    log()->Log(LogCat::Misc, LogLevel::Diag, "MP3File::findFrameSync error %d", examined);
    ::lseek(m_fd, start, SEEK_SET);
}

bool MP3File::openFile()
{
    if (!AudioFile::openFile())
        return false;
    // The order matters: the tag is looked for only at the current position, and searching for the
    // sync before skipping the tag could stop at matching bytes inside it.
    skipZero();
    skipId3Header();
    findFrameSync();
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    unsigned char h[4];
    if (readFully(h, sizeof h) != 4) {
        log()->Log(LogCat::Misc, LogLevel::Error, "MP3File::openFile: could not read header");
        return false;
    }
    ::lseek(m_fd, at, SEEK_SET);
    // Without a sync the open still succeeds; the file is rewound, and the rate and channel count
    // stay as they were.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) {
        log()->Log(LogCat::Misc, LogLevel::Error, "MP3File::openFile: invalid frame sync");
        ::lseek(m_fd, 0, SEEK_SET);
        return true;
    }
    static const int base[4] = { 44100, 48000, 32000, 0 };
    static const int divisor[4] = { 4, 4, 2, 1 };
    static const int channels[4] = { 2, 2, 2, 1 };
    // The version bits choose the divisor. Header bytes 0xFB 0x90 give 44100 / 1, while 0xF3 0x90
    // give 44100 / 2 = 22050.
    const int rate = base[(h[2] >> 2) & 3] / divisor[(h[1] >> 3) & 3];
    // A reserved rate index leaves the default: no device takes 0 Hz.
    if (rate > 0)
        m_sampleRate = rate;
    m_channels = channels[h[3] >> 6];
    log()->Log(LogCat::Misc, LogLevel::Diag, "MP3File::openFile Rate=%d Chan=%d", m_sampleRate, m_channels);
    return true;
}

mad_flow MP3File::input(void* data, mad_stream* stream)
{
    Input* in = static_cast<Input*>(data);
    MP3File* self = in->file;
    if (in->eof)
        return MAD_FLOW_STOP;
    // libmad leaves an incomplete frame at the end of the buffer, and it must move to the front to
    // be joined with the next bytes. If 40000 bytes were held and next_frame is at 39500, 500 are
    // kept and up to 39500 read behind them.
    if (stream->next_frame != nullptr) {
        const std::size_t keep = in->length - static_cast<std::size_t>(stream->next_frame - in->buffer.data());
        std::memmove(in->buffer.data(), stream->next_frame, keep);
        in->length = keep;
    }
    ssize_t r;
    do {
        r = ::read(in->fd, in->buffer.data() + in->length, c_inputSize - in->length);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        log()->Log(LogCat::Misc, LogLevel::Error, "MP3File::input: %s", std::strerror(errno));
        in->failed = true;
        return MAD_FLOW_BREAK;
    }
    // Tested after the read, so a stop that came in meanwhile is noticed too. MAD_FLOW_BREAK makes
    // the decoder run fail, and decodeToDSP then returns false; MAD_FLOW_STOP is the normal end.
    if (self->m_stop) {
        log()->Log(LogCat::Misc, LogLevel::Diag, "MP3File::input: stopped");
        return MAD_FLOW_BREAK;
    }
    if (r > 0) {
        in->length += static_cast<std::size_t>(r);
    } else {
        in->eof = true;
        // libmad decodes the last frame only if guard bytes follow it. The next call sees eof and
        // ends the run.
        std::memset(in->buffer.data() + in->length, 0, MAD_BUFFER_GUARD);
        in->length += MAD_BUFFER_GUARD;
    }
    mad_stream_buffer(stream, in->buffer.data(), in->length);
    return MAD_FLOW_CONTINUE;
}

mad_flow MP3File::output(void* data, const mad_header*, mad_pcm* pcm)
{
    Input* in = static_cast<Input*>(data);
    MP3File* self = in->file;
    if (self->m_stop) {
        log()->Log(LogCat::Misc, LogLevel::Diag, "MP3File::output: stopped");
        return MAD_FLOW_BREAK;
    }
    SampleBlock& block = *self->m_block;
    DSPDevice* device = DSPDevice::getInstance();
    block.channels = pcm->channels;
    block.sampleRate = pcm->samplerate;
    for (unsigned i = 0; i < pcm->length; ++i) {
        // The block carries over between frames. With a limit of 1024, a frame of 1152 samples
        // causes one write and leaves 128 waiting. A block that is exactly full waits for the next
        // sample, or for the last write in decodeToDSP.
        if (block.length >= in->limit) {
            device->write(block, 16);
            block.length = 0;
        }
        block.left[block.length] = scale(pcm->samples[0][i]);
        // Mono is copied to the right channel, so both sides are filled either way.
        block.right[block.length] = pcm->channels == 2 ? scale(pcm->samples[1][i]) : block.left[block.length];
        ++block.length;
    }
    return MAD_FLOW_CONTINUE;
}

mad_flow MP3File::error(void* data, mad_stream* stream, mad_frame*)
{
    Input* in = static_cast<Input*>(data);
    // The guard bytes at the end are no frame: not worth a line.
    if (in->eof && stream->error == MAD_ERROR_LOSTSYNC)
        return MAD_FLOW_CONTINUE;
    // The offset counts from the start of the current buffer, not of the file. Decoding goes on
    // after an error, so a damaged frame does not end the play.
    log()->Log(LogCat::Misc, LogLevel::Error, "MP3File::play decoding error 0x%04x (%s) at byte offset %u",
        static_cast<unsigned>(stream->error), mad_stream_errorstr(stream),
        static_cast<unsigned>(stream->this_frame - in->buffer.data()));
    return MAD_FLOW_CONTINUE;
}

// Needs a successful openFile first, for the descriptor and the format. The resample rate is only
// logged.
bool MP3File::decodeToDSP(int resampleRate)
{
    log()->Log(LogCat::Misc, LogLevel::Diag, "MP3File::decodeToDSP resampleRate[%d]", resampleRate);
    DSPDevice* device = DSPDevice::getInstance();
    DSPDevice::AudioParams params { m_channels, m_sampleRate, m_bitsPerSample };
    device->setALSAParams(&params);
    Input in;
    in.fd = m_fd;
    in.file = this;
    in.buffer.assign(c_inputSize + MAD_BUFFER_GUARD, 0);
    // A smaller device chunk lowers the block size; zero, a negative value or a chunk of
    // c_maxFrames or more leaves the full block.
    const long chunk = static_cast<long>(device->getChunkSize());
    if (chunk > 0 && chunk < SampleBlock::c_maxFrames)
        in.limit = chunk;
    // The block is a member and outlives a run, so it is emptied before and after.
    m_block->length = 0;
    m_block->channels = static_cast<uint16_t>(m_channels);

    // Must come before the first mad_ call, none of which can be made unless the library is bound.
    if (!MadLibrary::bound())
        return false;
    mad_decoder decoder;
    mad_decoder_init(&decoder, &in, &MP3File::input, nullptr, nullptr, &MP3File::output, &MP3File::error, nullptr);
    const int result = mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
    mad_decoder_finish(&decoder);
    // The last, partial block is heard too.
    if (!m_stop && m_block->length > 0)
        device->write(*m_block, 16);
    m_block->length = 0;
    return result == 0 && !in.failed;
}
