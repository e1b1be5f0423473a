/*
 * Drives one ALSA playback PCM, held in m_handle, for a single process-wide object. A sound is
 * played by openDSP, then setALSAParams, which negotiates format, rate and period, then repeated
 * write calls, then drain and closeDSP. The negotiated m_chunkSize and m_channels shape what write
 * hands to SampleEncoder, so parameters must be set before the first block. m_lock covers opening,
 * closing and the forced stop, but not write or drain.
 */
#include "audio/DSPDevice.h"

#include "audio/SampleEncoder.h"
#include "base/Logger.h"

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr unsigned c_maxBufferTimeUs = 500000;

void fail(const char* format, int err)
{
    log()->Log(LogCat::Misc, LogLevel::Error, format, snd_strerror(err));
}

} // namespace

DSPDevice* DSPDevice::m_pDSPDevice = nullptr;

DSPDevice* DSPDevice::getInstance()
{
    // The static initializer runs once even with several threads calling, and it also fills
    // m_pDSPDevice.
    static DSPDevice* instance = (m_pDSPDevice = new DSPDevice());
    return instance;
}

snd_pcm_uframes_t DSPDevice::periodRequest(snd_pcm_uframes_t bufferFrames)
{
    // Four periods fit the buffer unless the block limit makes them shorter: 4096 frames give
    // 1024, or c_maxFrames if that is less.
    const snd_pcm_uframes_t period = bufferFrames / 4;
    return period > SampleBlock::c_maxFrames ? SampleBlock::c_maxFrames : period;
}

bool DSPDevice::openDSP(const GfString& name)
{
    std::lock_guard lock(m_lock);
    // The previous PCM is closed before the name is checked, so an empty name leaves the device
    // closed.
    if (m_handle != nullptr) {
        snd_pcm_close(m_handle);
        m_handle = nullptr;
    }
    if (name.empty())
        return false;
    snd_pcm_t* handle = nullptr;
    const int err = snd_pcm_open(&handle, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (err < 0) {
        log()->Log(
            LogCat::Misc, LogLevel::Error, "DSPDevice::openDSP cannot open [%s] (%s)", name.c_str(), snd_strerror(err));
        return false;
    }
    m_handle = handle;
    return true;
}

int DSPDevice::setALSAParams(AudioParams* params)
{
    snd_pcm_t* pcm = m_handle;
    if (params->bitsPerSample == 8) {
        m_format = SND_PCM_FORMAT_U8;
        log()->Log(LogCat::Misc, LogLevel::Diag, "DSPDevice::setALSAParams SND_PCM_FORMAT_U8, channels=%d, rate=%d",
            params->channels, params->sampleRate);
    } else if (params->bitsPerSample == 16) {
        m_format = SND_PCM_FORMAT_S16_LE;
        log()->Log(LogCat::Misc, LogLevel::Diag, "DSPDevice::setALSAParams SND_PCM_FORMAT_S16_LE, channels=%d, rate=%d",
            params->channels, params->sampleRate);
    } else {
        log()->Log(LogCat::Misc, LogLevel::Diag, "DSPDevice::setALSAParams unsupported bitrate.");
        return 1;
    }
    m_channels = params->channels;
    m_sampleRate = params->sampleRate;
    // For 16-bit stereo this gives 16 bits per sample and 32 per frame.
    m_bitsPerSample = snd_pcm_format_physical_width(m_format);
    m_bitsPerFrame = m_channels * m_bitsPerSample;
    // Stays 0 when no PCM is open, although the call then still returns 0.
    m_chunkSize = 0;
    if (pcm == nullptr)
        return 0;

    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_sw_params_alloca(&sw);
    int err;
    if ((err = snd_pcm_hw_params_any(pcm, hw)) < 0)
        fail("cannot initialize hardware parameter structure (%s)", err);
    if ((err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
        fail("cannot set access type (%s)", err);
    if ((err = snd_pcm_hw_params_set_format(pcm, hw, m_format)) < 0)
        fail("cannot set sample format (%s)", err);
    if ((err = snd_pcm_hw_params_set_channels(pcm, hw, static_cast<unsigned>(m_channels))) < 0)
        fail("cannot set channel count (%s)", err);
    unsigned rate = static_cast<unsigned>(params->sampleRate);
    // ALSA writes the rate it picked back into rate, which is then handed to the caller through
    // params.
    if ((err = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr)) < 0)
        fail("cannot set sample rate (%s)", err);
    params->sampleRate = static_cast<int>(rate);
    m_sampleRate = params->sampleRate;

    unsigned bufferTime = 0;
    // A device that allows 2 s is narrowed to about 500 ms; one whose maximum is 200 ms keeps its
    // range, and no buffer time is set.
    if (snd_pcm_hw_params_get_buffer_time_max(hw, &bufferTime, nullptr) >= 0 && bufferTime > c_maxBufferTimeUs) {
        bufferTime = c_maxBufferTimeUs;
        snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferTime, nullptr);
    }
    m_bufferTime = bufferTime;
    snd_pcm_uframes_t maxBuffer = 0;
    // Must follow the narrowing above, so that the period derives from the capped buffer: 500 ms
    // at 8000 Hz is about 4000 frames, a quarter of which is 1000.
    snd_pcm_hw_params_get_buffer_size_max(hw, &maxBuffer);
    m_periodRequest = periodRequest(maxBuffer);
    snd_pcm_uframes_t period = m_periodRequest;
    snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
    if ((err = snd_pcm_hw_params(pcm, hw)) < 0)
        fail("cannot set hw parameters (%s)", err);

    snd_pcm_uframes_t bufferSize = 0;
    // The device may settle on sizes other than those requested, so the real ones are read back
    // once the parameters are installed.
    snd_pcm_hw_params_get_period_size(hw, &m_chunkSize, nullptr);
    snd_pcm_hw_params_get_buffer_size(hw, &bufferSize);
    if (m_chunkSize == bufferSize)
        log()->Log(LogCat::Misc, LogLevel::Error, "Can't use period equal to buffer size (%lu == %lu)",
            static_cast<unsigned long>(m_chunkSize), static_cast<unsigned long>(bufferSize));
    // A block never exceeds what the players fill.
    if (m_chunkSize > SampleBlock::c_maxFrames)
        m_chunkSize = SampleBlock::c_maxFrames;

    snd_pcm_sw_params_current(pcm, sw);
    // A waiting writer is woken when one chunk fits, playback starts with the first frame written,
    // and the stream stops as an underrun once the whole buffer has run empty.
    snd_pcm_sw_params_set_avail_min(pcm, sw, m_chunkSize);
    snd_pcm_sw_params_set_start_threshold(pcm, sw, 1);
    snd_pcm_sw_params_set_stop_threshold(pcm, sw, bufferSize);
    if ((err = snd_pcm_sw_params(pcm, sw)) < 0)
        fail("cannot set sw parameters (%s)", err);

    // Bits to bytes: 1000 frames of 32 bits make 4000.
    m_chunkBytes = static_cast<unsigned>(m_chunkSize * static_cast<snd_pcm_uframes_t>(m_bitsPerFrame) / 8);
    snd_pcm_prepare(pcm);
    return 0;
}

int DSPDevice::write(const SampleBlock& block, int bitsPerSample)
{
    if (bitsPerSample != 8 && bitsPerSample != 16) {
        log()->Log(LogCat::Misc, LogLevel::Error, "Unsupported bitsPerSample %d", bitsPerSample);
        return 0;
    }
    // Built anew for each block; the chunk size and channels come from the last setALSAParams, the
    // sample width from the argument.
    SampleEncoder encoder(m_handle, m_chunkSize, m_channels, bitsPerSample);
    return encoder.write(block);
}

void DSPDevice::drain()
{
    // Read without m_lock because snd_pcm_drain blocks until the buffered sound has played;
    // holding the lock would make forceStopSound wait for the very sound it is meant to cut.
    snd_pcm_t* pcm = m_handle;
    if (pcm != nullptr && snd_pcm_state(pcm) == SND_PCM_STATE_RUNNING)
        snd_pcm_drain(pcm);
}

void DSPDevice::closeDSP()
{
    std::lock_guard lock(m_lock);
    if (m_handle != nullptr)
        snd_pcm_close(m_handle);
    m_handle = nullptr;
    m_chunkSize = 0;
}

void DSPDevice::forceStopSound()
{
    std::lock_guard lock(m_lock);
    if (m_handle == nullptr)
        return;
    switch (snd_pcm_state(m_handle)) {
    case SND_PCM_STATE_DRAINING:
    case SND_PCM_STATE_RUNNING:
        // Drop discards the frames still queued and ends a blocked drain; prepare then makes the
        // PCM writable again.
        snd_pcm_drop(m_handle);
        snd_pcm_prepare(m_handle);
        break;
    case SND_PCM_STATE_SETUP:
    // Nothing is playing in these states, but the PCM is reset all the same, with snd_pcm_recover
    // tried when prepare fails.
    case SND_PCM_STATE_PREPARED: {
        log()->Log(LogCat::Debug, LogLevel::Diag, "DSPDevice::forceStopSound Recover method");
        snd_pcm_drop(m_handle);
        const int err = snd_pcm_prepare(m_handle);
        if (err < 0) {
            log()->Log(LogCat::Debug, LogLevel::Diag, "DSPDevice::forceStopSound Reset failed!");
            snd_pcm_recover(m_handle, err, 0);
        }
        break;
    }
    default:
        break;
    }
}
