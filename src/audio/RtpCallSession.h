// The RTP/RTCP stack of the call audio, over oRTP (RFC 3550): one session a
// call, bound to the local RTP port (and port + 1 for RTCP), with a send
// stream toward the negotiated peer and a receive side that takes packets
// only from that peer's address. G.711 u-law is payload type 0, A-law 8 and
// telephone events (RFC 4733) 101. The session owns its sockets; the
// callers give it their own socket options through socket().
//
// Not thread-safe as a whole: one thread receives and one sends, and the
// call set-up and tear-down run with both stopped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

struct _RtpSession;
struct _RtpProfile;

class RtpCallSession {
public:
    static constexpr int c_payloadUlaw = 0;
    static constexpr int c_payloadAlaw = 8;
    static constexpr int c_payloadTelephoneEvent = 101;
    static constexpr int c_clockRate = 8000;
    // The receive error when no packet is waiting.
    static constexpr int c_noPacket = 63;

    struct Packet {
        int payloadType = 0;
        uint16_t sequence = 0;
        uint32_t timestamp = 0;
        uint32_t ssrc = 0;
        bool marker = false;
        const uint8_t* payload = nullptr;
        int length = 0;
    };
    struct TelephoneEvent {
        uint8_t event = 0;
        bool end = false;
        uint8_t volume = 0;
        uint16_t duration = 0;
    };

    // A telephone-event packet that the stack handed over, kept until
    // receive() returns it.
    struct QueuedEvent {
        uint16_t sequence = 0;
        uint32_t timestamp = 0;
        uint32_t ssrc = 0;
        bool marker = false;
        uint8_t bytes[4] = {};
    };
    static constexpr std::size_t c_maxQueuedEvents = 64;

    // A session bound to localAddress (dotted; a multicast group joins it)
    // at localPort, RTCP at rtcpPort (0: none); null with a text in error,
    // also when the RTP library cannot be opened (RtpLibrary).
    static std::unique_ptr<RtpCallSession> create(
        const std::string& localAddress, uint16_t localPort, uint16_t rtcpPort, std::string& error);
    ~RtpCallSession();
    RtpCallSession(const RtpCallSession&) = delete;
    RtpCallSession& operator=(const RtpCallSession&) = delete;

    int socket() const;
    int setMulticastTtl(int ttl);
    // The IP type of service of the session's packets (184: DSCP 46).
    int setTypeOfService(int tos);
    // Whether the group's packets also reach this host's other members; the
    // session's own packets are dropped either way.
    int setMulticastLoopback(bool on);
    // The outgoing multicast interface (dotted local address).
    int setMulticastInterface(const std::string& localAddress);

    // The peer: RTCP goes there, and only its packets are received. A
    // network-order IPv4 address; rtpPort 0 leaves the peer's ports unset
    // (multicast: the session's own ports apply).
    bool setPeer(uint32_t address, uint16_t rtpPort, uint16_t rtcpPort);
    void acceptAnySource() { m_anySource = true; }

    // The send stream: the initial timestamp and sequence number it starts
    // from. False when no peer port is known.
    bool openSendStream(uint32_t& ssrc, uint32_t& initialTimestamp, uint16_t& initialSequence);
    bool isSending() const { return m_sending.load(); }
    // 0, or -1 with the error text in lastError().
    int send(const uint8_t* payload, int length, int payloadType, uint32_t timestamp, bool marker = false);
    int sendTelephoneEvent(const TelephoneEvent& event, uint32_t timestamp, bool marker);

    // 0 with the next packet of the peer, or c_noPacket. The packet's bytes
    // stay valid until release() or the next receive().
    int receive(Packet& packet);
    void release();
    // Called by the stack, on the receiving thread, inside receive().
    void queueTelephoneEvent(const QueuedEvent& event);
    // The RFC 4733 fields of a telephone-event packet's payload.
    static bool parseTelephoneEvent(const Packet& packet, TelephoneEvent& event);

    // The stack's receive filter: whether a packet of this source (network
    // order) is taken; counts the refused ones.
    bool accepts(uint32_t source, uint32_t ssrc);

    const std::string& lastError() const { return m_lastError; }
    // Packets dropped because they did not come from the peer.
    unsigned foreignPackets() const { return m_foreign.load(); }

private:
    RtpCallSession(_RtpSession* session, _RtpProfile* profile);
    bool takeQueuedEvent(Packet& packet);
    uint32_t arrivalTimestamp();

    _RtpSession* m_session;
    _RtpProfile* m_profile;
    void* m_held = nullptr; // the packet handed out by receive()
    std::deque<QueuedEvent> m_events;
    QueuedEvent m_event; // the event handed out by receive()
    uint32_t m_peer = 0;
    uint16_t m_peerPort = 0;
    bool m_anySource = false;
    std::atomic<bool> m_sending { false };
    std::atomic<uint32_t> m_ssrc { 0 };
    bool m_haveArrivalBase = false;
    int64_t m_arrivalBaseUs = 0;
    std::atomic<unsigned> m_foreign { 0 };
    std::string m_lastError;
};
