// The speech media layer: turns a two-way call into 20 ms frames of G.711
// and back on one call audio device. The transmit thread drives everything
// timed: each encoderRead captures a frame (stereo averaged to mono), plays
// zero, one or two frames so that capture and playback go in lock-step,
// cancels the echo of what was played, applies the capture gain and encodes.
// The receive thread only feeds decoderWrite, which decodes into a ring of
// 200 ms (at most 100 ms accepted) with the RTP sequence number of each
// slot; a frame missing from the ring or out of sequence is concealed.
//
// The encoder's echo canceller is the one the media image registry lets it
// open: none before the image is loaded, one in the process.
//
// Lock: m_lock guards open, close and the ring's fill count; the ring is
// single-producer (decoderWrite) single-consumer (the playback step). The
// registry's locks come after it.
#pragma once

#include "audio/EchoCanceller.h"
#include "audio/HighPassFilter.h"
#include "audio/LossConcealment.h"
#include "audio/MediaImageRegistry.h"
#include "audio/SignalLog.h"
#include "audio/SpeechDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class SpeechMedia {
public:
    static constexpr int c_codecEncAlaw = 7;
    static constexpr int c_codecEncUlaw = 8;
    static constexpr int c_codecDecAlaw = 9;
    static constexpr int c_codecDecUlaw = 10;
    static constexpr int c_frame = 160;
    static constexpr int c_ringCapacity = 1600;
    static constexpr int c_acceptLimit = 800;
    static constexpr int c_warmupFrames = 50;
    static constexpr int c_deviceOpen = 10000;

    explicit SpeechMedia(MediaImageRegistry& images)
        : m_images(images)
    {
    }
    ~SpeechMedia();
    SpeechMedia(const SpeechMedia&) = delete;
    SpeechMedia& operator=(const SpeechMedia&) = delete;

    // 0 or a negative error (errorString): -9 while the registry's one echo
    // canceller is open, -10 before the registry has loaded its image.
    int encoderOpen(int codec, const std::string& device);
    int encoderRead(uint8_t* out, int samples);
    int encoderClose();
    int decoderOpen(int codec, const std::string& device);
    // size * 4 also when the ring was full and the frame dropped.
    int decoderWrite(const uint8_t* payload, int size, uint16_t sequence);
    int decoderClose();

    // The post-gain the echo-cancelled microphone gets (0..255), by board.
    void setCaptureGain(int gain);
    // A fresh echo canceller for a call under way, which settles again as at
    // the call's start; the decoder, the device and the received frames stay.
    // The echo path changes when a lifting panel is raised.
    void restartEchoCanceller();
    static const char* errorString(int error);

    unsigned concealedFrames() const { return m_concealed.load(); }
    unsigned droppedFrames() const { return m_dropped.load(); }
    unsigned emptyCycles() const { return m_empty.load(); }
    int fill();

private:
    std::unique_ptr<EchoCanceller> openEchoCanceller(int& error);
    void closeEchoCanceller();
    int openDevice(const std::string& name);
    void closeDevice();
    void resetReceive();
    void playbackStep();
    void produceFrame(int16_t* mono);
    void takeFromRing(int16_t* mono);

    MediaImageRegistry& m_images;
    std::mutex m_lock;
    SpeechDevice m_device;
    int m_deviceState = 0;
    int m_encoderCodec = 0;
    int m_decoderCodec = 0;
    int m_reads = 0;
    // Calls of the decoder's write and of the frame production, for the
    // lines that report the ring's counters every thousand calls.
    unsigned m_writes = 0;
    unsigned m_productions = 0;
    bool m_startCapture = false;
    int m_playCycles = 0;
    int m_captureGain = 0;

    int16_t m_ring[c_ringCapacity] = {};
    uint16_t m_sequence[c_ringCapacity / c_frame] = {};
    uint16_t m_readPosition = 0;
    uint16_t m_writePosition = 0;
    int m_fill = 0;
    uint16_t m_lastPlayed = 0;
    int m_mode = 4;
    std::atomic<unsigned> m_concealed { 0 };
    std::atomic<unsigned> m_dropped { 0 };
    std::atomic<unsigned> m_empty { 0 };

    LossConcealment m_concealment;
    HighPassFilter m_highPass;
    std::unique_ptr<EchoCanceller> m_echo;
    // The last frame played: the echo canceller's reference.
    int16_t m_played[c_frame] = {};
    // Near in, far in (the reference), near out, decoded playback and the
    // frames taken from the ring; recorded only when switched on.
    SignalLog m_logs[5] = { SignalLog(SignalLog::c_nearIn), SignalLog(SignalLog::c_farIn),
        SignalLog(SignalLog::c_nearOut), SignalLog(SignalLog::c_playback), SignalLog(SignalLog::c_concealOut) };
};
