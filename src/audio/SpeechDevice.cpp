/*
 * Opens one ALSA device for speech in both directions and moves interleaved 16-bit frames through
 * it. open() must succeed before prepareAndPrime(); startCapture() then starts the input, which
 * does not start by itself. write(), available() and read() pass a failed call to recover() and
 * try again once the stream is usable. Playback is required, whereas capture may be absent: its
 * functions then return 0.
 */
#include "audio/SpeechDevice.h"

#include "base/Logger.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// With a 20 ms pause between tries, 101 pauses make open() wait about 2 seconds for a busy device
// before giving up.
constexpr int c_openAttempts = 102;

Logger* log()
{
    return Logger::Instance();
}

} // namespace

// Matches the first ten characters, so longer names that begin with "plughw:1,0" get the large
// count too. The count multiplies the period time into the requested buffer time: ten times as
// much for that device as for others.
int SpeechDevice::bufferCountFor(const std::string& name)
{
    return name.compare(0, 10, "plughw:1,0") == 0 ? 100 : 10;
}

// Narrows the device's possible configurations step by step and applies the result at the end; any
// refusal returns the ALSA error at once. It serves both the playback and the capture stream.
int SpeechDevice::setHardware(snd_pcm_t* pcm)
{
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    int err = snd_pcm_hw_params_any(pcm, params);
    if (err < 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Broken configuration for playback: no configurations available: %s",
            snd_strerror(err));
        return err;
    }
    // Lets ALSA's plugin layer convert the rate, so hardware with another native rate can still
    // meet the exact match demanded below.
    if ((err = snd_pcm_hw_params_set_rate_resample(pcm, params, 1)) < 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Resampling setup failed for playback: %s", snd_strerror(err));
        return err;
    }
    if ((err = snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Access type not available for playback: %s", snd_strerror(err));
        return err;
    }
    if ((err = snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE)) < 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Sample format not available for playback: %s", snd_strerror(err));
        return err;
    }
    if ((err = snd_pcm_hw_params_set_channels(pcm, params, c_channels)) < 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Channels count (%i) not available for playbacks: %s", c_channels,
            snd_strerror(err));
        return err;
    }
    unsigned rate = c_rate;
    if ((err = snd_pcm_hw_params_set_rate_near(pcm, params, &rate, nullptr)) < 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Rate %iHz not available for playback: %s", c_rate, snd_strerror(err));
        return err;
    }
    // The "near" call may settle on another rate and still succeed. A different rate would play
    // speech at the wrong speed and pitch, so it counts as an error.
    if (rate != c_rate) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Rate doesn't match (requested %iHz, get %iHz)", c_rate, rate);
        return -EINVAL;
    }
    // The buffer time is fixed before the period time, so the period has to fit the buffer already
    // chosen.
    unsigned bufferUs = m_periodUs * static_cast<unsigned>(m_bufferCount);
    if ((err = snd_pcm_hw_params_set_buffer_time_near(pcm, params, &bufferUs, nullptr)) < 0) {
        log()->Log(
            LogCat::Sip, LogLevel::Error, "Unable to set buffer time %i for playback: %s", bufferUs, snd_strerror(err));
        return err;
    }
    snd_pcm_uframes_t size = 0;
    if ((err = snd_pcm_hw_params_get_buffer_size(params, &size)) < 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Unable to get buffer size for playback: %s", snd_strerror(err));
        return err;
    }
    // ALSA writes the period it granted back into m_periodUs. The capture setup and later opens
    // therefore start from that value, not from the initial one.
    if ((err = snd_pcm_hw_params_set_period_time_near(pcm, params, &m_periodUs, nullptr)) < 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Unable to set period time %i for playback: %s", m_periodUs,
            snd_strerror(err));
        return err;
    }
    if ((err = snd_pcm_hw_params_get_period_size(params, &size, nullptr)) < 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Unable to get period size for playback: %s", snd_strerror(err));
        return err;
    }
    // Nothing reaches the device until this call, which installs the configuration and leaves the
    // stream prepared.
    if ((err = snd_pcm_hw_params(pcm, params)) < 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Unable to set hw params for playback: %s", snd_strerror(err));
        return err;
    }
    return 0;
}

// Returns 0 when playback works, even if capture could not be opened or configured, and -1
// otherwise. A device still open is closed first, so calling it twice leaks no handle.
int SpeechDevice::open(const std::string& name)
{
    close();
    if (name.empty()) {
        log()->Log(LogCat::Sip, LogLevel::Error, "alsaPlaybckInit failed with NULL ALSA device specified");
        return -1;
    }
    m_bufferCount = bufferCountFor(name);
    m_writeCount = 0;
    log()->Log(LogCat::Sip, LogLevel::Info, "initNumBuffs(): buffer_time=%d(us) num_buffers=%d",
        static_cast<int>(m_periodUs) * m_bufferCount, m_bufferCount);
    log()->Log(LogCat::Sip, LogLevel::Info, "alsaPlaybckInit: device is %s", name.c_str());
    int err = 0;
    for (int attempt = 1; attempt <= c_openAttempts; ++attempt) {
        err = snd_pcm_open(&m_playback, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
        if (err >= 0)
            break;
        // The test after the loop relies on a null handle to recognise that every attempt failed.
        m_playback = nullptr;
        log()->Log(LogCat::Sip, LogLevel::Warn, "Playback open error: %s", snd_strerror(err));
        if (attempt < c_openAttempts)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (m_playback == nullptr)
        return -1;
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    // Playback starts by itself once three periods are queued, a reserve against early underruns;
    // write() counts on the same figure after a recovery. A waiting caller is woken when one
    // period is free.
    if (setHardware(m_playback) < 0 || snd_pcm_sw_params_current(m_playback, sw) < 0
        || snd_pcm_sw_params_set_start_threshold(m_playback, sw, 3 * c_periodFrames) < 0
        || snd_pcm_sw_params_set_avail_min(m_playback, sw, c_periodFrames) < 0
        || snd_pcm_sw_params(m_playback, sw) < 0) {
        // Reported to the call, which fails its start; the program goes on.
        log()->Log(LogCat::Sip, LogLevel::Error, "Setting of hwparams failed: %s", name.c_str());
        close();
        return -1;
    }
    log()->Log(LogCat::Sip, LogLevel::Info, "alsaCaptureInit: device is %s", name.c_str());
    err = snd_pcm_open(&m_capture, name.c_str(), SND_PCM_STREAM_CAPTURE, 0);
    if (err < 0) {
        m_capture = nullptr;
        log()->Log(LogCat::Sip, LogLevel::Warn, "Capture open error: %s", snd_strerror(err));
        return 0;
    }
    // The threshold is too large for any read to reach, so capture begins only through
    // startCapture(). The parameter block from playback is reused, because
    // snd_pcm_sw_params_current overwrites it.
    if (setHardware(m_capture) < 0 || snd_pcm_sw_params_current(m_capture, sw) < 0
        || snd_pcm_sw_params_set_start_threshold(m_capture, sw, 0x7FFFFFFF) < 0
        || snd_pcm_sw_params_set_avail_min(m_capture, sw, c_periodFrames) < 0 || snd_pcm_sw_params(m_capture, sw) < 0) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "Setting of swparams failed for capture; playback only");
        snd_pcm_close(m_capture);
        m_capture = nullptr;
    }
    return 0;
}

// Clearing the handles makes a second call harmless and makes write(), available() and read() take
// their early return.
void SpeechDevice::close()
{
    if (m_playback != nullptr)
        snd_pcm_close(m_playback);
    if (m_capture != nullptr)
        snd_pcm_close(m_capture);
    m_playback = nullptr;
    m_capture = nullptr;
}

// Needs an open playback stream. Two periods stay below the start threshold of three, so these
// writes do not start playback. Only the result of the prepare is reported.
int SpeechDevice::prepareAndPrime()
{
    int16_t silence[c_periodFrames * c_channels] = {};
    for (int i = 0; i < 2; ++i)
        write(silence, c_periodFrames);
    const int err = snd_pcm_prepare(m_playback);
    if (err < 0)
        log()->Log(LogCat::Sip, LogLevel::Error, "Go error: %s", snd_strerror(err));
    return err;
}

int SpeechDevice::startCapture()
{
    // A device without capture counts as started, so a call can go on with playback only.
    if (m_capture == nullptr)
        return 0;
    const int err = snd_pcm_start(m_capture);
    if (err < 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Go error: %s", snd_strerror(err));
        return err;
    }
    return 0;
}

// Handles an underrun or overrun (-EPIPE) and a suspend (-ESTRPIPE) and returns 0 for both; a
// prepare that fails is only logged. Any other error comes back unchanged, which is how callers
// learn that a retry makes no sense. It can block, sleeping a second at a time while a suspended
// device is not ready.
int SpeechDevice::recover(snd_pcm_t* pcm, int error)
{
    log()->Log(LogCat::Sip, LogLevel::Warn, "stream recovery, err = 0x%x", error);
    if (error == -EPIPE) {
        const int err = snd_pcm_prepare(pcm);
        if (err < 0)
            log()->Log(
                LogCat::Sip, LogLevel::Error, "Can't recovery from underrun, prepare failed: %s", snd_strerror(err));
        return 0;
    }
    if (error == -ESTRPIPE) {
        int err;
        while ((err = snd_pcm_resume(pcm)) == -EAGAIN)
            std::this_thread::sleep_for(std::chrono::seconds(1));
        if (err < 0 && (err = snd_pcm_prepare(pcm)) < 0)
            log()->Log(
                LogCat::Sip, LogLevel::Error, "Can't recovery from suspend, prepare failed: %s", snd_strerror(err));
        return 0;
    }
    return error;
}

// The buffer holds two samples per frame, so 160 frames need 320 values. Returns the frames
// accepted or a negative ALSA error. An error that recover() does not handle, such as -EAGAIN, is
// returned without a second attempt; after a recovery the same buffer is queued three times and
// the last result counts.
long SpeechDevice::write(const int16_t* stereo, int frames)
{
    if (m_playback == nullptr)
        return -EBADF;
    ++m_writeCount;
    long result = snd_pcm_writei(m_playback, stereo, static_cast<snd_pcm_uframes_t>(frames));
    if (result >= 0)
        return result;
    if (result == -EAGAIN)
        log()->Log(LogCat::Sip, LogLevel::Warn, "playbackWriteBuf: error: %s", snd_strerror(static_cast<int>(result)));
    log()->Log(LogCat::Sip, LogLevel::Warn, "playbackWriteBuf: err = 0x%x, playbackWriteBufCnt = %d",
        static_cast<int>(result), m_writeCount);
    const int err = recover(m_playback, static_cast<int>(result));
    if (err < 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Write error: %s", snd_strerror(err));
        return result;
    }
    log()->Log(LogCat::Sip, LogLevel::Info, "playbackWriteBuf: successfuel xrun_recovery");
    // The start threshold is three periods: three writes restart at once.
    for (int i = 0; i < 3; ++i)
        result = snd_pcm_writei(m_playback, stereo, static_cast<snd_pcm_uframes_t>(frames));
    return result;
}

// The number of frames that can be written now, 0 without a playback stream. An error that cannot
// be recovered gives 1 rather than a negative code.
long SpeechDevice::available()
{
    if (m_playback == nullptr)
        return 0;
    long avail = snd_pcm_avail_update(m_playback);
    if (avail >= 0)
        return avail;
    log()->Log(LogCat::Sip, LogLevel::Warn, "playbackgetAvailabe: err = 0x%x", static_cast<int>(avail));
    const int err = recover(m_playback, static_cast<int>(avail));
    if (err < 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "playbackgetAvailabe xrun_recovery error: %s", snd_strerror(err));
        return 1;
    }
    log()->Log(LogCat::Sip, LogLevel::Info, "playbackgetAvailabe: successful xrun_recovery");
    // The recovery has changed the stream's state, so the earlier figure is void and the room is
    // asked for again.
    avail = snd_pcm_avail_update(m_playback);
    log()->Log(LogCat::Sip, LogLevel::Info, "playbackgetAvailabe: avail = %d", static_cast<int>(avail));
    return avail;
}

// Returns the frames read, which may be fewer than asked, and 0 without capture. An error that
// cannot be recovered gives 1.
long SpeechDevice::read(int16_t* stereo, int frames)
{
    if (m_capture == nullptr)
        return 0;
    long result = snd_pcm_readi(m_capture, stereo, static_cast<snd_pcm_uframes_t>(frames));
    ++m_readCount;
    if (result >= 0)
        return result;
    log()->Log(LogCat::Sip, LogLevel::Warn, "alsaCaptureReadBuf: err = 0x%x, alsaCaptureReadBufCnt = %d",
        static_cast<int>(result), m_readCount);
    const int err = recover(m_capture, static_cast<int>(result));
    if (err < 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Read error: %s", snd_strerror(err));
        return 1;
    }
    log()->Log(LogCat::Sip, LogLevel::Info, "alsaCaptureReadBuf: successful xrun_recovery");
    // recover() leaves the stream prepared but stopped after an overrun. As no read reaches the
    // start threshold, capture has to be started explicitly before the second attempt.
    const int started = startCapture();
    if (started < 0)
        return started;
    return snd_pcm_readi(m_capture, stereo, static_cast<snd_pcm_uframes_t>(frames));
}
