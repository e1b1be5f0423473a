/*
 * Runs one call's RTP over an oRTP session that create() configures, binds and fits with a source
 * filter. setPeer() names the address the filter lets through, and openSendStream() has to succeed
 * before send() does anything. An arriving packet passes filterSource() and accepts(), then the
 * stack; receive() hands it out and keeps it in m_held until the next release(). Telephone events
 * take a side path: the stack's signal copies them into m_events, and receive() returns them in
 * the same Packet form.
 */
#include "audio/RtpCallSession.h"

#include "audio/RtpLibrary.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <random>

namespace {

uint32_t randomWord()
{
    // All sessions share this generator, and each draw changes its state, hence the lock.
    static std::mutex lock;
    static std::mt19937 generator { std::random_device {}() };
    std::lock_guard<std::mutex> guard(lock);
    return generator();
}

int64_t nowUs()
{
    // The steady clock keeps receive timestamps from jumping when the system time is set.
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint32_t sourceOf(const mblk_t* packet)
{
    // The address stays in network order, as setPeer() stores it, so accepts() can compare the two
    // directly. Anything but IPv4 gives 0.
    if (packet->net_addr.ss_family != AF_INET)
        return 0;
    return reinterpret_cast<const sockaddr_in*>(&packet->net_addr)->sin_addr.s_addr;
}

// Drops the packets of any other source than the peer before the stack
// sees them, so they touch neither its sequence nor its source tracking.
int filterSource(RtpTransportModifier* modifier, mblk_t* packet)
{
    auto* owner = static_cast<RtpCallSession*>(modifier->data);
    uint32_t ssrc = 0;
    // An RTP header carries the SSRC in bytes 8 to 11, high byte first: 12 34 56 78 in hex reads
    // as 0x12345678. A packet too short for them keeps 0.
    if (packet->b_wptr - packet->b_rptr >= 12)
        ssrc = (uint32_t(packet->b_rptr[8]) << 24) | (uint32_t(packet->b_rptr[9]) << 16)
            | (uint32_t(packet->b_rptr[10]) << 8) | packet->b_rptr[11];
    // The stack takes the result as the packet's length: the full size keeps it, 0 discards it.
    if (owner->accepts(sourceOf(packet), ssrc))
        return static_cast<int>(msgdsize(packet));
    return 0;
}

// The stack keeps telephone events out of its packet queue and hands each
// packet to this signal while receive() reads; they wait for receive().
void takeTelephoneEvent(RtpSession* /*session*/, void* packet, void* owner, void* /*unused*/)
{
    auto* message = static_cast<mblk_t*>(packet);
    unsigned char* payload = nullptr;
    // The payload pointer leads into the stack's own packet, so the four bytes are copied; the
    // length test keeps that copy inside the payload.
    const int length = rtp_get_payload(message, &payload);
    if (payload == nullptr || length < 4)
        return;
    RtpCallSession::QueuedEvent event;
    event.sequence = rtp_get_seqnumber(message);
    event.timestamp = rtp_get_timestamp(message);
    event.ssrc = rtp_get_ssrc(message);
    event.marker = rtp_get_markbit(message) != 0;
    std::memcpy(event.bytes, payload, sizeof event.bytes);
    static_cast<RtpCallSession*>(owner)->queueTelephoneEvent(event);
}

int passOnSend(RtpTransportModifier* /*modifier*/, mblk_t* packet)
{
    return static_cast<int>(msgdsize(packet));
}

void onSchedule(RtpTransportModifier* /*modifier*/) { }

void destroyFilter(RtpTransportModifier* modifier)
{
    delete modifier;
}

// Queued packets come out at once: the receive clock runs this far ahead
// of the arrival time.
constexpr uint32_t c_receiveLead = 8000;

} // namespace

std::unique_ptr<RtpCallSession> RtpCallSession::create(
    const std::string& localAddress, uint16_t localPort, uint16_t rtcpPort, std::string& error)
{
    // The library's calls are made only once it is there: a session exists
    // only then.
    const RtpLibrary* library = RtpLibrary::get();
    if (library == nullptr) {
        error = "no RTP stack";
        return nullptr;
    }
    RtpProfile* profile = rtp_profile_new("zev-call");
    rtp_profile_set_payload(profile, c_payloadUlaw, library->pcmu);
    rtp_profile_set_payload(profile, c_payloadAlaw, library->pcma);
    rtp_profile_set_payload(profile, c_payloadTelephoneEvent, library->telephoneEvent);
    RtpSession* session = rtp_session_new(RTP_SESSION_SENDRECV);
    rtp_session_set_profile(session, profile);
    rtp_session_set_payload_type(session, c_payloadUlaw);
    // Without blocking, receive() gets null at once when nothing waits, instead of holding up its
    // thread.
    rtp_session_set_blocking_mode(session, FALSE);
    rtp_session_set_scheduling_mode(session, FALSE);
    rtp_session_enable_jitter_buffer(session, FALSE);
    rtp_session_set_symmetric_rtp(session, FALSE);
    // A new source takes over at its first packet.
    rtp_session_set_ssrc_changed_threshold(session, 0);
    if (rtp_session_set_local_addr(
            session, localAddress.c_str(), localPort == 0 ? -1 : localPort, rtcpPort == 0 ? -1 : rtcpPort)
        != 0) {
        error = "cannot bind " + localAddress + ":" + std::to_string(localPort);
        // The session goes before the profile it refers to, here as in the destructor.
        rtp_session_destroy(session);
        rtp_profile_destroy(profile);
        return nullptr;
    }
    auto call = std::unique_ptr<RtpCallSession>(new RtpCallSession(session, profile));
    RtpTransport* rtpTransport = nullptr;
    RtpTransport* rtcpTransport = nullptr;
    rtp_session_get_transports(session, &rtpTransport, &rtcpTransport);
    for (RtpTransport* transport : { rtpTransport, rtcpTransport }) {
        if (transport == nullptr)
            continue;
        // Each transport needs a filter of its own, since destroyFilter deletes it. Its data is a
        // plain pointer to the call, whose destructor destroys the stack's session.
        auto* filter = new RtpTransportModifier {};
        filter->data = call.get();
        filter->t_process_on_receive = filterSource;
        filter->t_process_on_send = passOnSend;
        filter->t_process_on_schedule = onSchedule;
        filter->t_destroy = destroyFilter;
        meta_rtp_transport_append_modifier(transport, filter);
    }
    return call;
}

RtpCallSession::RtpCallSession(_RtpSession* session, _RtpProfile* profile)
    : m_session(session)
    , m_profile(profile)
{
    rtp_session_signal_connect(m_session, "telephone-event_packet", &takeTelephoneEvent, this);
}

// With 64 events waiting the new one is dropped; those already queued stay, in order.
void RtpCallSession::queueTelephoneEvent(const QueuedEvent& event)
{
    // A flood of events is not kept: a key press is a handful of packets.
    if (m_events.size() < c_maxQueuedEvents)
        m_events.push_back(event);
}

bool RtpCallSession::takeQueuedEvent(Packet& packet)
{
    if (m_events.empty())
        return false;
    // The event is copied to m_event because pop_front destroys the queued one, and packet.payload
    // must point to bytes that outlast this call. The next event taken overwrites them.
    m_event = m_events.front();
    m_events.pop_front();
    packet.payloadType = c_payloadTelephoneEvent;
    packet.sequence = m_event.sequence;
    packet.timestamp = m_event.timestamp;
    packet.ssrc = m_event.ssrc;
    packet.marker = m_event.marker;
    packet.payload = m_event.bytes;
    packet.length = sizeof m_event.bytes;
    return true;
}

RtpCallSession::~RtpCallSession()
{
    release();
    rtp_session_destroy(m_session);
    rtp_profile_destroy(m_profile);
}

int RtpCallSession::socket() const
{
    return rtp_session_get_rtp_socket(m_session);
}

int RtpCallSession::setTypeOfService(int tos)
{
    // DSCP is the upper six bits of the type of service: 184 >> 2 is 46. The lower two bits are
    // not passed on.
    return rtp_session_set_dscp(m_session, tos >> 2);
}

int RtpCallSession::setMulticastTtl(int ttl)
{
    return rtp_session_set_multicast_ttl(m_session, ttl);
}

int RtpCallSession::setMulticastLoopback(bool on)
{
    return rtp_session_set_multicast_loopback(m_session, on ? 1 : 0);
}

int RtpCallSession::setMulticastInterface(const std::string& localAddress)
{
    in_addr address {};
    if (::inet_pton(AF_INET, localAddress.c_str(), &address) != 1)
        return -1;
    return ::setsockopt(socket(), IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof address);
}

bool RtpCallSession::setPeer(uint32_t address, uint16_t rtpPort, uint16_t rtcpPort)
{
    // The address is kept even when rtpPort is 0, so accepts() still checks the source while the
    // stack's remote address is left alone.
    m_peer = address;
    m_peerPort = rtpPort;
    if (rtpPort == 0)
        return true;
    char text[INET_ADDRSTRLEN] = {};
    in_addr peer {};
    peer.s_addr = address;
    ::inet_ntop(AF_INET, &peer, text, sizeof text);
    const int result = rtp_session_set_remote_addr_full(m_session, text, rtpPort, text, rtcpPort);
    if (result != 0)
        m_lastError = std::string("cannot reach ") + text;
    return result == 0;
}

bool RtpCallSession::openSendStream(uint32_t& ssrc, uint32_t& initialTimestamp, uint16_t& initialSequence)
{
    // An address without a port is enough here, which lets a multicast call through after
    // setPeer() with port 0.
    if (m_peerPort == 0 && m_peer == 0) {
        m_lastError = "no destination";
        return false;
    }
    ssrc = randomWord();
    initialTimestamp = randomWord();
    initialSequence = static_cast<uint16_t>(randomWord());
    rtp_session_set_ssrc(m_session, ssrc);
    m_ssrc = ssrc;
    rtp_session_set_seq_number(m_session, initialSequence);
    // Set after m_ssrc: accepts() reads m_sending first, possibly on the receiving thread, and
    // must then find the new SSRC to recognise the session's own packets.
    m_sending = true;
    return true;
}

int RtpCallSession::send(const uint8_t* payload, int length, int payloadType, uint32_t timestamp, bool marker)
{
    if (!m_sending) {
        m_lastError = "no send stream";
        return -1;
    }
    mblk_t* packet = rtp_session_create_packet(m_session, RTP_FIXED_HEADER_SIZE, payload, length);
    rtp_set_payload_type(packet, payloadType);
    rtp_set_markbit(packet, marker ? 1 : 0);
    // The stack takes over the packet with this call, so it is not freed here.
    if (rtp_session_sendm_with_ts(m_session, packet, timestamp) < 0) {
        m_lastError = std::strerror(errno);
        return -1;
    }
    return 0;
}

int RtpCallSession::sendTelephoneEvent(const TelephoneEvent& event, uint32_t timestamp, bool marker)
{
    // The second byte holds the end flag in its top bit and the volume in the low six; the
    // duration follows high byte first. An end event with volume 10 and duration 1600 gives 0x8A,
    // 0x06, 0x40 after the event code.
    const uint8_t payload[4] = { event.event, static_cast<uint8_t>((event.end ? 0x80 : 0) | (event.volume & 0x3F)),
        static_cast<uint8_t>(event.duration >> 8), static_cast<uint8_t>(event.duration & 0xFF) };
    return send(payload, sizeof payload, c_payloadTelephoneEvent, timestamp, marker);
}

uint32_t RtpCallSession::arrivalTimestamp()
{
    const int64_t now = nowUs();
    if (!m_haveArrivalBase) {
        m_haveArrivalBase = true;
        m_arrivalBaseUs = now;
    }
    // Time since the first call, in 8000 Hz units plus the lead: the first call gives 8000, one 20
    // ms later 160 + 8000 = 8160. The product is 64-bit and only the result is cut to 32 bits,
    // wrapping as RTP timestamps do.
    return static_cast<uint32_t>((now - m_arrivalBaseUs) * c_clockRate / 1000000) + c_receiveLead;
}

bool RtpCallSession::accepts(uint32_t source, uint32_t ssrc)
{
    // A group sends our own packets back: never heard.
    if (m_sending && ssrc == m_ssrc)
        return false;
    // Audio and digits come only from the negotiated peer.
    if (m_anySource || source == m_peer)
        return true;
    // Looped-back packets of our own were refused above without being counted.
    ++m_foreign;
    return false;
}

int RtpCallSession::receive(Packet& packet)
{
    // Frees the previous packet first, so the caller must be done with its payload by now.
    release();
    if (takeQueuedEvent(packet))
        return 0;
    {
        // This read may itself queue telephone events through the signal. That is why the queue is
        // asked again when no message comes back; when one does, the events wait for the next
        // receive().
        mblk_t* message = rtp_session_recvm_with_ts(m_session, arrivalTimestamp());
        if (message == nullptr)
            return takeQueuedEvent(packet) ? 0 : c_noPacket;
        m_held = message;
        packet.payloadType = rtp_get_payload_type(message);
        packet.sequence = rtp_get_seqnumber(message);
        packet.timestamp = rtp_get_timestamp(message);
        packet.ssrc = rtp_get_ssrc(message);
        packet.marker = rtp_get_markbit(message) != 0;
        unsigned char* payload = nullptr;
        packet.length = rtp_get_payload(message, &payload);
        packet.payload = payload;
        return 0;
    }
}

void RtpCallSession::release()
{
    if (m_held != nullptr) {
        freemsg(static_cast<mblk_t*>(m_held));
        // Cleared so that a repeated release(), such as the destructor's, frees nothing twice.
        m_held = nullptr;
    }
}

bool RtpCallSession::parseTelephoneEvent(const Packet& packet, TelephoneEvent& event)
{
    if (packet.payload == nullptr || packet.length < 4)
        return false;
    event.event = packet.payload[0];
    event.end = (packet.payload[1] & 0x80) != 0;
    event.volume = packet.payload[1] & 0x3F;
    // The high byte comes first: 0x06, 0x40 gives 1600.
    event.duration = static_cast<uint16_t>((packet.payload[2] << 8) | packet.payload[3]);
    return true;
}
