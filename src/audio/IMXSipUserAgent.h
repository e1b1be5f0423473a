// The audio of the panel's SIP calls, and the application's intercom over
// the same media path. The SIP telephony starts the streams of a negotiated
// call (startStream), switches the audio on ("TALK"/"LISTEN": the threads
// "SipAudioRX", packets of the peer into the speech media layer, and
// "SipAudioTX", one frame from it every 20 ms to the peer, with queued DTMF
// after it), changes levels and mute, and ends the streams (EndStream).
// A call that listens only, a muted microphone and a panel that lifts while
// it is lowered send silence in place of the captured frames.
// The sockets of a call carry IP type of service 184. A call speaks the
// negotiated G.711 law (u-law, or A-law when the SIP side passes payload
// type 8 as the stream number); a peer's frame of the other law is recoded.
// Received telephone events go to the SIP user agent, which reports each
// digit once. While a call's audio is on, the platform's sleep manager is
// held awake; the hold is taken once per call and given back when its
// streams end, so hold, resume and hang-up leave the count as they found it.
//
// Locks, in this order: m_txLock, then m_rxLock (each held by its thread
// for its whole run, so EndStream joins them by taking both), then
// DspSound's DTMF lock. m_callLock serialises the control operations and is
// held while the sleep manager is called.
#pragma once

#include "audio/DspSound.h"
#include "audio/RtpCallSession.h"
#include "base/NamedThread.h"
#include "core/IntercomInterface.h"
#include "core/ServiceRef.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class IMXMediaMgr;
class ISipUserAgent;
class SetupInterface;
class SoundManagerInterface;

// What the call audio reaches of the application, handed by its maker: the
// setup pages that follow a call's audio, the SIP user agent that reports
// the peer's digits, and the sound manager whose sound a call's start stops.
struct CallAudioServices {
    ServiceRef<SetupInterface> setup;
    ServiceRef<ISipUserAgent> sipUserAgent;
    ServiceRef<SoundManagerInterface> sound;
};

class IMXSipUserAgent : public DspSound, public IntercomInterface {
public:
    static constexpr int c_typeOfService = 184;
    static constexpr int c_receiveBuffer = 16384;
    static constexpr int c_multicastTtl = 31;
    static constexpr const char* c_intercomCallId = "Intercom::Call";

    // The program's call audio, made by the first call over the services
    // given.
    static IMXSipUserAgent* getInstance(const CallAudioServices& services);
    explicit IMXSipUserAgent(const CallAudioServices& services);
    ~IMXSipUserAgent() override;

    // IRtpStreamManager
    int startStream(uint32_t remoteAddress, int remotePort, int localPort, int direction, int streamNumber,
        const char* callId) override;
    bool EndStream(const char* callId) override;
    void modifyCommand(const char* command, int value, int device, int a, int b, int c) override;
    bool isCallActive() override { return DspSound::isCallActive(); }

    // IntercomInterface
    int startCall(const char* address, int remotePort, int localPort, int direction) override;
    void endCall() override;
    // Sends "^ICE" to the master on the project's port for telephone
    // commands, then ends the call.
    void endCallNotify() override;
    // The project's port for telephone commands, asked when "^ICE" goes out
    // (the project may be loaded after the call audio is made); without one
    // the port is 1. Installed at start-up.
    using CommandPortQuery = std::function<uint32_t()>;
    void setVoipCommandPort(CommandPortQuery port);
    bool isCallEstablished() override { return m_callEstablished.load(); }
    // Either stream is up.
    bool isAudioActive() override { return isRxActive() || isTxActive(); }
    // The settings' capture mute, which makes the transmit thread send
    // silence.
    bool isMicMuted() override;

    // Packets of the peer's that the receive thread took, and lost ones.
    unsigned receivedPackets() const { return m_received.load(); }
    unsigned foreignPackets() const;
    // Null when the speech session could not be made: its calls fail to
    // start.
    IMXMediaMgr* mediaManager() const { return m_media; }

private:
    static IMXSipUserAgent* m_pSipUserAgent;

    bool audioStart();
    void startThreads();
    void rxLoop();
    void txLoop(uint32_t timestamp);
    bool endStreamLocked(const char* callId);
    void holdSleep();
    void releaseSleep();

    CallAudioServices m_services;
    IMXMediaMgr* m_media;
    std::mutex m_callLock;
    std::mutex m_txLock;
    std::mutex m_rxLock;
    NamedThread m_rxThread;
    NamedThread m_txThread;
    std::unique_ptr<RtpCallSession> m_session;
    uint32_t m_initialTimestamp = 0;
    // 0 (u-law) or 8 (A-law): the call's law on the wire and in the speech
    // session.
    int m_payloadType = 0;
    int m_streamCounter = 0;
    std::atomic<bool> m_callEstablished { false };
    // The call holds the sleep manager awake (under m_callLock).
    bool m_sleepHeld = false;
    std::atomic<unsigned> m_received { 0 };
    std::atomic<unsigned> m_lost { 0 };
    std::mutex m_portLock;
    CommandPortQuery m_commandPort;
};
