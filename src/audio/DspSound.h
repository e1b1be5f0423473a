// The base of the SIP call media (IRtpStreamManager): the per-call stream
// state, the current call id and the DTMF queue. The SIP side queues digits
// with DtmfSend; the call's transmit thread sends the oldest one frame by
// frame (sendQueuedDtmf) after each audio packet, as RFC 4733 events of
// payload type 101 that grow by 160 timestamp units a frame and end with
// three copies of the end packet. The RTP stack is oRTP (RtpCallSession),
// which needs no kernel thread or timer tick of its own.
//
// Lock: m_dtmfLock guards the queue only; nothing is called out under it
// but the session's send.
#pragma once

#include "audio/RtpCallSession.h"
#include "core/IRtpStreamManager.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

class DspSound : public IRtpStreamManager {
public:
    static constexpr const char* c_noActiveCalls = "NO_ACTIVE_CALLS";
    static constexpr int c_dtmfStep = 160;
    static constexpr int c_dtmfEndCopies = 3;

    struct DtmfRecord {
        int event = 0;
        int volume = 0;
        int duration = 0;
        int remaining = 0;
        uint32_t startTimestamp = 0;
        bool started = false;
    };

    DspSound();
    ~DspSound() override = default;

    // The call owner overrides these; the base only logs its arguments.
    int startStream(uint32_t remoteAddress, int remotePort, int localPort, int direction, int streamNumber,
        const char* callId) override;
    bool EndStream(const char* callId) override;
    void modifyCommand(const char* command, int value, int device, int a, int b, int c) override;
    void DtmfSend(int event, int volume, int duration) override;
    bool isCallActive() override { return m_direction != 3; }

    int getDirection() const { return m_direction; }
    bool isRxActive() const { return m_rxActive; }
    bool isTxActive() const { return m_txActive; }
    std::size_t queuedDtmf();

    // One frame's share of the oldest queued digit, stamped with the
    // digit's first frame timestamp; nothing when the queue is empty.
    void sendQueuedDtmf(RtpCallSession& session, uint32_t frameTimestamp);
    void discardDtmf();

    // The address lies in 224.0.0.0/4 (network order).
    static bool isMulticast(uint32_t address);

protected:
    std::mutex m_dtmfLock;
    std::deque<DtmfRecord> m_dtmf;
    std::string m_currentCallId { c_noActiveCalls };
    std::atomic<int> m_direction { 3 };
    std::atomic<bool> m_rxActive { false };
    std::atomic<bool> m_txActive { false };
};
