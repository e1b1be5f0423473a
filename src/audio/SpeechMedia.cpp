/*
 * Two call paths meet in one sample ring. decoderWrite decodes a packet, appends it to the ring
 * and raises the fill count; encoderRead calls playbackStep, which has produceFrame either take a
 * frame through takeFromRing or conceal one. What was last played stays behind as the reference
 * for the echo step later in the same encoderRead. Encoder and decoder share one device: the first
 * successful open sets it up, and m_deviceState tells the other it is there. Failures come back as
 * negative numbers that errorString can name.
 */
#include "audio/SpeechMedia.h"

#include "audio/CaptureGain.h"
#include "audio/G711.h"
#include "base/Logger.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// Writes each mono sample to both channels, so stereo needs room for twice the frames.
void toStereo(const int16_t* mono, int16_t* stereo, int frames)
{
    for (int i = 0; i < frames; ++i)
        stereo[2 * i] = stereo[2 * i + 1] = mono[i];
}

} // namespace

const char* SpeechMedia::errorString(int error)
{
    // Indexed by the negated error number; the numbers of the media kit's
    // other codecs keep their texts, and -18..-22 are unassigned.
    static constexpr const char* c_texts[] = {
        "no error",
        "err invalid input parameter",
        "err dsp image already loaded",
        "err memory allocation",
        "err dsp image name not specified",
        "err dsp image load failed",
        "err some application still using DSP",
        "err some application using the codec",
        "err invalid input handle",
        "err multiple instance not supported",
        "err dsp image not loaded",
        "err msgq allocation failed",
        "err mjpeg create failed",
        "err mjpeg codec not loaded",
        "err mjpeg process failed",
        "err h263 create failed",
        "err h263 process failed",
        "err h263 codec not loaded",
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        "err mjpeg codec is still in use",
        "err h263 codec still in use",
        "err g711 encoder codec still in use",
        "err g711 decoder codec in use",
        "err echo cancler in use",
        "err echo canceler not loaded",
        "err echo canceler create",
        "err echo canceler process",
        "err cmem initialisation",
        "err cmem exit",
        "msgq locate failed",
        "err camera open failed",
        "err inavlid yuv input format",
        "err in reading from device",
        "err in input buffer size",
        "err opening audio device",
        "err audio driver not opened",
        "err in audio codec g711 decoding",
        "err in audio codec g711 encoding",
        "err in data write",
    };
    constexpr int c_count = static_cast<int>(sizeof c_texts / sizeof c_texts[0]);
    // Unassigned numbers hold nullptr and share the fallback with positive and out-of-range ones:
    // -38 gives "err opening audio device", while -20 and -43 give "invalid err code".
    if (error > 0 || -error >= c_count || c_texts[-error] == nullptr)
        return "invalid err code";
    return c_texts[-error];
}

void SpeechMedia::setCaptureGain(int gain)
{
    m_captureGain = gain;
    log()->Log(LogCat::Debug, LogLevel::Diag, "gAudioSetMicSignalPostGain = %d", gain);
}

// The result counts samples, not frames: 320 means two frames, or 40 ms, are waiting.
int SpeechMedia::fill()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fill;
}

int SpeechMedia::openDevice(const std::string& name)
{
    m_playCycles = 0;
    if (m_device.open(name) != 0)
        return -38;
    m_device.prepareAndPrime();
    // Capture does not start here; the flag leaves that to the first encoderRead, just before it
    // reads.
    m_startCapture = true;
    m_deviceState = c_deviceOpen;
    return 0;
}

void SpeechMedia::closeDevice()
{
    m_device.close();
    m_deviceState = 0;
}

void SpeechMedia::resetReceive()
{
    m_reads = 0;
    std::fill(std::begin(m_ring), std::end(m_ring), int16_t { 0 });
    std::fill(std::begin(m_sequence), std::end(m_sequence), uint16_t { 0 });
    m_readPosition = m_writePosition = 0;
    m_fill = 0;
    m_concealed = m_dropped = m_empty = 0;
    // Any mode other than 0 makes produceFrame accept the next frame whatever its sequence number.
    // The first packet of a call can therefore start at any number, and m_lastPlayed needs no
    // reset.
    m_mode = 4;
    m_concealment.reset();
    std::fill(std::begin(m_played), std::end(m_played), int16_t { 0 });
}

// Returns the registry's echo canceller if one is still open, so the registry must outlive this
// object.
SpeechMedia::~SpeechMedia()
{
    std::lock_guard<std::mutex> guard(m_lock);
    closeEchoCanceller();
}

// Claims the registry's single canceller first and builds the object only when that succeeds. On
// refusal, error holds the registry's number and the result is null.
std::unique_ptr<EchoCanceller> SpeechMedia::openEchoCanceller(int& error)
{
    error = m_images.openEchoCanceller();
    if (error != 0)
        return nullptr;
    m_highPass.reset();
    return std::make_unique<EchoCanceller>();
}

void SpeechMedia::closeEchoCanceller()
{
    // Without a canceller there is no claim to give back, so repeated calls release it just once.
    if (!m_echo)
        return;
    m_echo.reset();
    m_images.closeEchoCanceller();
}

int SpeechMedia::encoderOpen(int codec, const std::string& device)
{
    std::lock_guard<std::mutex> guard(m_lock);
    resetReceive();
    if (codec != c_codecEncAlaw && codec != c_codecEncUlaw)
        return -1;
    int error = 0;
    // A refused canceller leaves the one this encoder may have open.
    std::unique_ptr<EchoCanceller> echo = openEchoCanceller(error);
    if (!echo)
        return error;
    // The canceller is in place before the codec is set, and both are undone together if the
    // device fails. encoderRead relies on this: a valid m_encoderCodec means m_echo is not null.
    m_echo = std::move(echo);
    m_encoderCodec = codec;
    if (m_deviceState == 0 && openDevice(device) != 0) {
        closeEchoCanceller();
        m_encoderCodec = 0;
        return -38;
    }
    return 0;
}

int SpeechMedia::decoderOpen(int codec, const std::string& device)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_writes = 0;
    if (codec != c_codecDecAlaw && codec != c_codecDecUlaw)
        return -1;
    m_decoderCodec = codec;
    if (m_deviceState == 0 && openDevice(device) != 0) {
        m_decoderCodec = 0;
        return -38;
    }
    return 0;
}

int SpeechMedia::decoderWrite(const uint8_t* payload, int size, uint16_t sequence)
{
    if (payload == nullptr || size <= 0)
        return -1;
    if (++m_writes % 1000 == 0)
        log()->Log(LogCat::Debug, LogLevel::Diag, "MM_AudioDec_WriteCnt = %u", m_writes);
    if (m_decoderCodec != c_codecDecAlaw && m_decoderCodec != c_codecDecUlaw)
        return -1;
    if (m_deviceState == 0)
        return -39;
    // The pcm buffer holds 640 samples, and G.711 yields one sample per byte, so a larger payload
    // would overrun it.
    if (size > c_frame * 4) {
        log()->Log(LogCat::Debug, LogLevel::Warn, "MM_AudioDec_Write input buffer too small to write %d bytes", size);
        return -37;
    }
    int16_t pcm[c_frame * 4];
    const int decoded = m_decoderCodec == c_codecDecAlaw ? G711::alawDecode(pcm, payload, size)
                                                         : G711::ulawDecode(pcm, payload, size);
    if (decoded != size)
        return -40;
    if (SignalLog::enabled())
        m_logs[3].append(pcm, static_cast<std::size_t>(size) * 2);
    int fill;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        fill = m_fill;
    }
    // The playback side can only lower the fill after it was copied, so room found here stays free
    // while the samples go in. With 640 waiting, a 160-byte packet reaches 800 and is accepted;
    // with 800 waiting it is dropped.
    if (fill + size > c_acceptLimit) {
        ++m_dropped;
        // The return value is the size as 16-bit stereo in bytes: 160 payload bytes give 640.
        return size * 4;
    }
    m_sequence[m_writePosition / c_frame] = sequence;
    for (int i = 0; i < size; ++i) {
        m_ring[m_writePosition++] = pcm[i];
        if (m_writePosition >= c_ringCapacity)
            m_writePosition = 0;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Raised only after samples and sequence number are stored; earlier, the playback side could
    // take a slot still holding old data.
    m_fill += size;
    return size * 4;
}

// The caller must have seen at least one full frame in the ring. The fill drops only after the
// copy, so the writer cannot reuse the space too early.
void SpeechMedia::takeFromRing(int16_t* mono)
{
    for (int i = 0; i < c_frame; ++i) {
        mono[i] = m_ring[m_readPosition++];
        if (m_readPosition >= c_ringCapacity)
            m_readPosition = 0;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_fill -= c_frame;
    if (SignalLog::enabled())
        m_logs[4].append(mono, c_frame * sizeof *mono);
}

void SpeechMedia::produceFrame(int16_t* mono)
{
    // How the far end's speech has fared, the only place it is told.
    if (++m_productions % 1000 == 10)
        log()->Log(LogCat::Debug, LogLevel::Diag,
            "audioGetLpcPcmBuff_debugCnt1 = %u, plc cnt = %u, throwAwayCnt = %u, %d, emptyCnt = %u", m_productions,
            m_concealed.load(), m_dropped.load(), 0, m_empty.load());
    int fill;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        fill = m_fill;
    }
    if (fill < c_frame) {
        ++m_empty;
        ++m_concealed;
        m_concealment.frameErasure(mono, c_frame);
        // Leaves in-order checking off until a frame is taken again, so playback resumes with
        // whatever number arrives next.
        m_mode = 3;
        return;
    }
    const uint16_t sequence = m_sequence[m_readPosition / c_frame];
    // The cast makes the number wrap as RTP does: after 65535 comes 0. Without it the sum would be
    // 65536, which no sequence number equals.
    const bool inOrder = sequence == static_cast<uint16_t>(m_lastPlayed + 1);
    if (!inOrder)
        log()->Log(LogCat::Debug, LogLevel::Diag, "audioGetLpcPcmBuff: rtpSeqNum = %d, preRtpSeqNum = %d", sequence,
            m_lastPlayed);
    // With 10 played last and 12 next in the ring, 160 samples waiting means one concealed frame,
    // then 12 plays on the next call because the mode is 3. With 480 waiting, 12 plays at once,
    // which keeps delay from building up.
    if (fill > 2 * c_frame || m_mode != 0 || inOrder) {
        takeFromRing(mono);
        m_concealment.goodFrame(mono, c_frame);
        m_mode = 0;
        m_lastPlayed = sequence;
        return;
    }
    // A gap ahead with little buffered: conceal once, the frame waits.
    ++m_concealed;
    m_concealment.frameErasure(mono, c_frame);
    m_mode = 3;
}

void SpeechMedia::playbackStep()
{
    ++m_playCycles;
    const long avail = m_device.available();
    const long periods = m_device.bufferCount();
    int frames = 1;
    // Steers the device's free space. With 10 periods, more than 1120 free frames means it is
    // running low and gets two frames; fewer than 800 means it is well filled and gets none,
    // though not within the first 19 cycles after opening; anything between gets one.
    if (avail > c_frame * (periods - 3))
        frames = 2;
    else if (avail < c_frame * (periods - 5) && m_playCycles > 19)
        frames = 0;
    int16_t mono[c_frame];
    int16_t stereo[c_frame * 2];
    for (int i = 0; i < frames; ++i) {
        produceFrame(mono);
        // After two frames only the second remains as reference; after none, the previous one
        // stays.
        std::copy(mono, mono + c_frame, m_played);
        toStereo(mono, stereo, c_frame);
        m_device.write(stereo, c_frame);
    }
}

int SpeechMedia::encoderRead(uint8_t* out, int samples)
{
    if (out == nullptr || samples != c_frame)
        return -1;
    if (m_encoderCodec != c_codecEncAlaw && m_encoderCodec != c_codecEncUlaw)
        return -1;
    if (m_deviceState == 0)
        return -39;
    if (++m_reads % 1000 == 0)
        log()->Log(LogCat::Debug, LogLevel::Diag, "MM_AudioEnc_ReadCnt = %d, audioWritePlcPcmBuffCnt = %d", m_reads,
            m_playCycles);
    if (m_startCapture) {
        m_startCapture = false;
        m_device.startCapture();
    }
    // Zeroed so that samples the read does not fill count as silence.
    int16_t stereo[c_frame * 2] = {};
    m_device.read(stereo, c_frame);
    // Must come before the echo step, which takes m_played as its reference.
    playbackStep();
    int16_t nearIn[c_frame];
    for (int i = 0; i < c_frame; ++i)
        nearIn[i] = static_cast<int16_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
    int16_t nearOut[c_frame] = {};
    // The first second of a call is silence while the canceller settles.
    if (m_reads > c_warmupFrames) {
        int16_t filtered[c_frame];
        m_highPass.process(nearIn, filtered, c_frame);
        m_echo->process(filtered, m_played, nearOut);
        CaptureGain::apply(nearOut, c_frame, m_captureGain);
    }
    if (SignalLog::enabled()) {
        m_logs[0].append(nearIn, sizeof nearIn);
        m_logs[1].append(m_played, sizeof m_played);
        m_logs[2].append(nearOut, sizeof nearOut);
    }
    const int coded = m_encoderCodec == c_codecEncAlaw ? G711::alawEncode(out, nearOut, c_frame)
                                                       : G711::ulawEncode(out, nearOut, c_frame);
    return coded == c_frame ? c_frame : -41;
}

void SpeechMedia::restartEchoCanceller()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_echo)
        return;
    // Replaces only the object and keeps the registry's claim, so this cannot be refused as an
    // open can.
    m_echo = std::make_unique<EchoCanceller>();
    m_highPass.reset();
    // Starts the silent warm-up again, so the far end hears nothing for 50 reads.
    m_reads = 0;
}

int SpeechMedia::encoderClose()
{
    // The call's signals, for debugging, before the device goes.
    if (SignalLog::enabled())
        for (SignalLog& signal : m_logs)
            signal.write();
    std::lock_guard<std::mutex> guard(m_lock);
    // The device is shared, so whichever side closes first takes it down; the other side's reads
    // or writes then return -39.
    if (m_encoderCodec != 0 && m_deviceState != 0)
        closeDevice();
    m_encoderCodec = 0;
    closeEchoCanceller();
    return 0;
}

int SpeechMedia::decoderClose()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_decoderCodec != 0 && m_deviceState != 0)
        closeDevice();
    m_decoderCodec = 0;
    return 0;
}
