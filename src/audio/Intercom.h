// The stand-alone intercom: a panel-to-panel (or panel-to-group) G.711
// u-law call over RTP on the OSS sound device "/dev/dsp" (under the system
// root), without the speech media layer. startCall opens the RTP session
// and its streams; "TALK" or "LISTEN" starts the audio threads "IntercomRx"
// (packets of the peer to the device, two writes of 80 bytes a frame) and
// "IntercomTx" (two reads of 80 bytes from the device, one packet every
// 20 ms); endCall stops them and closes everything.
//
// Locks: m_callLock serialises the interface operations (the command
// thread's); the audio threads read the session only between start and
// end, which join them before the session goes.
#pragma once

#include "audio/RtpCallSession.h"
#include "base/NamedThread.h"
#include "core/IntercomInterface.h"
#include "core/ServiceRef.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class SetupInterface;

class Intercom : public IntercomInterface {
public:
    static constexpr int c_frameBytes = 160;
    static constexpr int c_socketPriority = 184;
    static constexpr int c_receiveBuffer = 16384;
    static constexpr int c_multicastTtl = 31;

    // The one intercom, made by the first call over the setup pages given.
    static Intercom* getInstance(ServiceRef<SetupInterface> setup);
    // setup: the setup pages that follow a call's audio.
    explicit Intercom(ServiceRef<SetupInterface> setup);
    ~Intercom() override;
    Intercom(const Intercom&) = delete;
    Intercom& operator=(const Intercom&) = delete;

    int startCall(const char* address, int remotePort, int localPort, int direction) override;
    void endCall() override;
    void modifyCommand(const char* command, int value, int device, int a, int b, int c) override;
    int enableTestMode() override;
    int disableTestMode() override;
    bool isCallActive() override { return m_callType.load() != 3; }
    bool isAudioActive() override { return m_txActive.load() || m_rxActive.load(); }
    bool isCallEstablished() override { return m_callEstablished.load(); }
    // Cleared by startCall, set by "MUTEMIC".
    bool isMicMuted() override { return m_micMuted.load(); }

    // The panel's own address for calls; the primary wired interface's
    // (then the wireless one's) when unset.
    void setLocalAddress(const std::string& address) { m_localAddress = address; }
    // Packets refused because they came from another address than the peer.
    unsigned foreignPackets() const;

private:
    static Intercom* m_pInstance;
    ServiceRef<SetupInterface> m_setup;

    std::string localAddress() const;
    void startRxThread();
    void startTxThread();
    void rxLoop();
    void txLoop(uint32_t timestamp);
    int openDevice(const char* name);
    int testMode(int mode, const char* name);
    void endCallLocked();

    std::mutex m_callLock;
    std::unique_ptr<RtpCallSession> m_session;
    NamedThread m_rxThread;
    NamedThread m_txThread;
    std::atomic<int> m_callType { 3 };
    std::atomic<bool> m_txActive { false };
    std::atomic<bool> m_rxActive { false };
    std::atomic<bool> m_callEstablished { false };
    std::atomic<bool> m_micMuted { false };
    bool m_multicast = false;
    uint32_t m_initialTimestamp = 0;
    std::string m_localAddress;
};
