/*
 * Turns one block of decoded samples into one period of raw bytes and pushes it to ALSA until the
 * whole period is accepted. write() builds the interleaved buffer first, then loops over
 * snd_pcm_writei; an underrun or a suspend is repaired by the private helpers and the loop goes on
 * from the same offset. The PCM handle is borrowed: it is neither opened nor closed here.
 */
#include "audio/SampleEncoder.h"

#include "base/Logger.h"
#include "kv/kvTask.h"

#include <cerrno>
#include <cstdint>
#include <vector>

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr int c_waitMs = 1000;
constexpr int c_suspendPauseMs = 1000;

} // namespace

// A channel count other than 2 is taken as mono, so the frame size in write() is one or two
// samples, whatever the caller passes.
SampleEncoder::SampleEncoder(snd_pcm_t* pcm, snd_pcm_uframes_t chunk, int channels, int bitsPerSample)
    : m_pcm(pcm)
    , m_chunk(chunk)
    , m_channels(channels == 2 ? 2 : 1)
    , m_bits(bitsPerSample)
{
}

// Brings the stream back to PREPARED after -EPIPE. The drop discards what is still queued, and
// write() then sends the unwritten rest of its period again. States not listed are left untouched.
void SampleEncoder::recoverUnderrun()
{
    const snd_pcm_state_t state = snd_pcm_state(m_pcm);
    log()->Log(LogCat::Debug, LogLevel::Diag, "SampleEncoder: xrun: - PCM state is: %d", static_cast<int>(state));
    switch (state) {
    case SND_PCM_STATE_DRAINING:
    case SND_PCM_STATE_RUNNING:
        snd_pcm_drop(m_pcm);
        snd_pcm_prepare(m_pcm);
        break;
    case SND_PCM_STATE_SETUP:
    case SND_PCM_STATE_PREPARED:
    case SND_PCM_STATE_XRUN: {
        log()->Log(LogCat::Debug, LogLevel::Diag, "SampleEncoder:: Nonprepare allowed state");
        snd_pcm_drop(m_pcm);
        // After a drop the stream is in SETUP; prepare is what makes it
        // writable again (a reset alone is refused there).
        const int err = snd_pcm_prepare(m_pcm);
        if (err < 0) {
            log()->Log(LogCat::Debug, LogLevel::Diag, "SampleEncoder::Reset failed!");
            snd_pcm_recover(m_pcm, err, 0);
        }
        break;
    }
    default:
        break;
    }
}

// Blocks while the resume answers -EAGAIN, pausing between tries. When the stream cannot be
// resumed, prepare restarts it from empty instead.
void SampleEncoder::resumeSuspended()
{
    log()->Log(LogCat::Debug, LogLevel::Diag, "SampleEncoder: r=-ESTRPIPE");
    int r;
    while ((r = snd_pcm_resume(m_pcm)) == -EAGAIN) {
        kvTaskDelay(c_suspendPauseMs);
        log()->Log(LogCat::Debug, LogLevel::Diag, "SampleEncoder: suspend: r=%d", -ESTRPIPE);
    }
    if (r < 0)
        snd_pcm_prepare(m_pcm);
}

int SampleEncoder::write(const SampleBlock& block)
{
    const snd_pcm_uframes_t n = block.length;
    if (n == 0)
        return 0;
    if (m_pcm == nullptr || m_chunk == 0)
        return -1;
    // At most one chunk of the block is taken; a shorter block leaves a tail that is filled below.
    const snd_pcm_uframes_t frames = n > m_chunk ? m_chunk : n;
    const std::size_t samples = static_cast<std::size_t>(m_chunk) * static_cast<std::size_t>(m_channels);
    const snd_pcm_format_t format = m_bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    const int width = m_bits == 8 ? 1 : 2;
    std::vector<uint8_t> buffer(samples * static_cast<std::size_t>(width));
    if (m_bits == 8) {
        uint8_t* out = buffer.data();
        for (snd_pcm_uframes_t i = 0; i < frames; ++i) {
            *out++ = static_cast<uint8_t>(block.left[i]);
            if (m_channels == 2)
                *out++ = static_cast<uint8_t>(block.right[i]);
        }
    } else {
        int16_t* out = reinterpret_cast<int16_t*>(buffer.data());
        for (snd_pcm_uframes_t i = 0; i < frames; ++i) {
            *out++ = static_cast<int16_t>(block.left[i]);
            if (m_channels == 2)
                *out++ = static_cast<int16_t>(block.right[i]);
        }
    }
    // The fill goes through ALSA because silence depends on the format: U8 rests at 128, not at
    // the zeros the buffer starts with. With a chunk of 160 and a stereo block of 100 frames, 200
    // samples are kept and 120 are silenced.
    if (frames < m_chunk) {
        const std::size_t done = static_cast<std::size_t>(frames) * static_cast<std::size_t>(m_channels);
        snd_pcm_format_set_silence(
            format, buffer.data() + done * static_cast<std::size_t>(width), static_cast<unsigned>(samples - done));
    }

    snd_pcm_uframes_t written = 0;
    while (written < m_chunk) {
        const snd_pcm_uframes_t asked = m_chunk - written;
        snd_pcm_sframes_t r = snd_pcm_writei(
            m_pcm, buffer.data() + written * static_cast<snd_pcm_uframes_t>(m_channels * width), asked);
        // A short write or a full device waits for room and then carries on. If 60 of 160 frames
        // are taken, written becomes 60 and the next turn asks for 100; -EAGAIN counts as 0
        // frames.
        if (r == -EAGAIN || (r >= 0 && static_cast<snd_pcm_uframes_t>(r) < asked)) {
            log()->Log(LogCat::Debug, LogLevel::Diag, "SampleEncoder: err: r=%d, chunkSize=%d", static_cast<int>(r),
                static_cast<int>(m_chunk));
            snd_pcm_wait(m_pcm, c_waitMs);
            if (r < 0)
                r = 0;
        } else if (r == -EPIPE) {
            log()->Log(LogCat::Debug, LogLevel::Diag, "SampleEncoder: xrun: r=%d", static_cast<int>(r));
            recoverUnderrun();
            continue;
        } else if (r == -ESTRPIPE) {
            resumeSuspended();
            continue;
        } else if (r < 0) {
            return -1;
        }
        written += static_cast<snd_pcm_uframes_t>(r);
    }
    // Reports the block's own length, not the frames sent: a block of 100 in a chunk of 160
    // returns 100.
    return static_cast<int>(n);
}
