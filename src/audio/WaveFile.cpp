/*
 * Plays a PCM WAVE file block by block on the sound device. openFile walks the chunks, checks the
 * format and leaves the file position on the first sample byte, with channels, rate, width and
 * sample count in the members. decodeToDSP starts from that position and those members, so it has
 * to follow a successful openFile. stop and the decode loop share only the atomic m_stop; nothing
 * here clears it, so a stopped object stays stopped.
 */
#include "audio/WaveFile.h"

#include "audio/DSPDevice.h"
#include "base/Logger.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// Built byte by byte, so neither alignment nor the host's byte order matters: 44 AC 00 00 gives
// 44100. The casts come before the shifts because a top byte of 0x80 or more would overflow a
// signed int.
uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool refuse(const char* message)
{
    log()->Log(LogCat::Misc, LogLevel::Error, "%s", message);
    return false;
}

} // namespace

WaveFile::WaveFile(const char* path, SoundManagerInterface& output)
    : AudioFile(path, output)
{
}

void WaveFile::stop()
{
    // The flag first: a write that returns while the device is being
    // stopped must find it, or the play writes on.
    m_stop = true;
    DSPDevice::getInstance()->forceStopSound();
}

// On success the file position is on the chunk's first content byte, and headerBytes does not yet
// count that chunk's own 8-byte header; the caller adds it. The wide return type keeps a 32-bit
// size of 0xFFFFFFFF apart from -1.
long long WaveFile::findChunk(const char* id, long long& headerBytes)
{
    for (;;) {
        uint8_t header[8];
        if (readFully(header, sizeof header) != 8)
            return -1;
        const uint32_t size = le32(header + 4);
        if (std::memcmp(header, id, 4) == 0)
            return size;
        // Chunks are padded to an even size.
        const long long skip = static_cast<long long>(size) + (size & 1);
        // Seeking past the end of a regular file succeeds, so an oversized chunk is noticed only
        // by the short header read that follows.
        if (::lseek(m_fd, static_cast<off_t>(skip), SEEK_CUR) < 0)
            return -1;
        headerBytes += 8 + skip;
    }
}

bool WaveFile::openFile()
{
    if (!AudioFile::openFile())
        return false;
    // Any refusal below leaves this at zero, so the decode loop would have nothing to play.
    m_samples = 0;
    uint8_t riff[12];
    if (readFully(riff, sizeof riff) != 12)
        return refuse("WaveFile::openFile: could not read header");
    if (std::memcmp(riff, "RIFF", 4) != 0)
        return refuse("WaveFile::openFile: chunkID != RIFF");
    if (std::memcmp(riff + 8, "WAVE", 4) != 0)
        return refuse("WaveFile::openFile: format != WAVE");
    long long headerBytes = 12;
    const long long formatSize = findChunk("fmt ", headerBytes);
    if (formatSize < 0)
        return refuse("WaveFile::openFile: chunk read failure");
    uint8_t format[16];
    if (formatSize < 16 || readFully(format, sizeof format) != 16)
        return refuse("WaveFile::openFile: format read failure");
    m_channels = le16(format + 2);
    log()->Log(LogCat::Misc, LogLevel::Diag, "WaveFile::openFile: numchannels = %d", m_channels);
    if (m_channels != 1 && m_channels != 2)
        return refuse("WaveFile::openFile: only 1 or 2 channels supported");
    m_sampleRate = static_cast<int>(le32(format + 4));
    log()->Log(LogCat::Misc, LogLevel::Diag, "WaveFile::openFile: sampleRate = %d", m_sampleRate);
    m_bitsPerSample = le16(format + 14);
    log()->Log(LogCat::Misc, LogLevel::Diag, "WaveFile::openFile: bitRate = %d", m_bitsPerSample);
    if (m_bitsPerSample != 8 && m_bitsPerSample != 16)
        return refuse("WaveFile::openFile: only bit rates of 8 and 16 supported");
    // A stored rate of 2^31 or more has turned negative in the cast and is refused here along with
    // zero.
    if (m_sampleRate <= 0)
        return refuse("WaveFile::openFile: format read failure");
    // The chunk's 8-byte header and the 16 format bytes just read.
    headerBytes += 24;
    // A longer format chunk is accepted and its tail skipped, padding included: size 18 leaves 2
    // bytes, size 17 leaves 1 plus 1 of padding.
    const long long rest = formatSize - 16 + (formatSize & 1);
    if (rest > 0) {
        if (::lseek(m_fd, static_cast<off_t>(rest), SEEK_CUR) < 0)
            return refuse("WaveFile::openFile: chunk read failure");
        headerBytes += rest;
    }
    const long long dataSize = findChunk("data", headerBytes);
    if (dataSize < 0)
        return refuse("WaveFile::openFile: chunk read failure");
    headerBytes += 8;
    const long long size = fileSize();
    if (size < 0)
        return refuse("WaveFile::openFile: failed to stat file");
    // headerBytes is now the offset of the first sample, 44 when a 16-byte format chunk is
    // followed directly by the data. A truncated file is refused here, before anything plays.
    if (size - headerBytes < dataSize)
        return refuse("WaveFile::openFile: data size too large");
    // 64-bit: the data size times 8 does not fit 32 bits for large files.
    m_samples = dataSize * 8 / m_bitsPerSample / m_channels;
    log()->Log(LogCat::Misc, LogLevel::Diag, "WaveFile::openFile: HeaderSize = %lld bytes", headerBytes);
    log()->Log(LogCat::Misc, LogLevel::Diag, "WaveFile::openFile: DataSize = %lld bytes", dataSize);
    log()->Log(LogCat::Misc, LogLevel::Diag, "WaveFile::openFile: FileSize = %lld bytes", size);
    log()->Log(LogCat::Misc, LogLevel::Diag, "WaveFile::openFile: Samples = %lld", m_samples);
    log()->Log(LogCat::Misc, LogLevel::Diag, "WaveFile::openFile: SamplesSize = %d", m_blockSize);
    log()->Log(LogCat::Misc, LogLevel::Diag, "WaveFile::openFile: Frag = %x", m_fragment);
    return true;
}

// Returns true after a stop or a short read as well, so the result does not tell whether
// everything was played.
bool WaveFile::decodeToDSP(int)
{
    DSPDevice* device = DSPDevice::getInstance();
    DSPDevice::AudioParams params { m_channels, m_sampleRate, m_bitsPerSample };
    device->setALSAParams(&params);
    long long length = static_cast<long long>(device->getChunkSize());
    // length sizes the read buffer and bounds the index into left and right, so it is clamped
    // before either use.
    if (length > SampleBlock::c_maxFrames)
        length = SampleBlock::c_maxFrames;
    if (length <= 0)
        length = 1152;
    m_blockSize = static_cast<int>(length);
    // On the heap: the sound thread's stack need not hold two 32 KB arrays.
    auto block = std::make_unique<SampleBlock>();
    block->sampleRate = static_cast<uint32_t>(m_sampleRate);
    block->channels = static_cast<uint16_t>(m_channels);
    const int width = m_bitsPerSample / 8;
    std::vector<uint8_t> raw(static_cast<std::size_t>(length * m_channels * width));
    // Counted per channel, like m_samples: 176400 data bytes of 16-bit stereo are 44100.
    long long done = 0;
    while (done < m_samples && !m_stop) {
        // Only the last block shrinks, so the buffer stays large enough: 3000 samples in blocks of
        // 1152 go out as 1152, 1152 and 696.
        if (done + length > m_samples)
            length = m_samples - done;
        const long bytes = static_cast<long>(length * m_channels * width);
        if (readFully(raw.data(), static_cast<unsigned long>(bytes)) != bytes) {
            log()->Log(LogCat::Misc, LogLevel::Diag, "WaveFile::decodeToDSP decode error");
            break;
        }
        const uint8_t* p = raw.data();
        for (long long i = 0; i < length; ++i) {
            for (int c = 0; c < m_channels; ++c) {
                // 8-bit samples stay unsigned, 0 to 255, while 16-bit ones pass through int16_t to
                // gain their sign: 0xFFFF becomes -1, not 65535.
                int32_t v = width == 1 ? static_cast<int32_t>(*p) : static_cast<int16_t>(le16(p));
                p += width;
                (c == 0 ? block->left : block->right)[i] = v;
            }
        }
        block->length = static_cast<uint16_t>(length);
        done += length;
        device->write(*block, m_bitsPerSample);
    }
    log()->Log(LogCat::Misc, LogLevel::Diag, "WaveFile::decodeToDSP decoded = %lld samples %p", done,
        static_cast<void*>(&m_stop));
    return true;
}
