/*
 * Carries a call's audio between an RtpCallSession and the speech session of IMXMediaMgr.
 * startStream opens the speech session, the sockets and the streams, but no audio moves until
 * modifyCommand receives a talk or listen word and starts the two threads. Those run until
 * endStreamLocked clears m_rxActive and m_txActive, joins them and only then frees what they use.
 * Control calls are serialised by m_callLock, which the threads must not take, because the joins
 * happen while it is held. The intercom calls go through the same functions under a fixed call id.
 */
#include "audio/IMXSipUserAgent.h"

#include "audio/CallAudioCommands.h"
#include "audio/G711.h"
#include "audio/IMXMediaMgr.h"
#include "audio/PanelPosition.h"
#include "base/Logger.h"
#include "core/App.h"
#include "core/ISipUserAgent.h"
#include "core/SetupInterface.h"
#include "core/SoundManagerInterface.h"
#include "event/CallEvent.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "ui/panel/QueryReply.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Samples, and so bytes, in one sent frame: 160 at G.711's 8000 samples a second is 20 ms. The RTP
// timestamp advances by the same number per frame.
constexpr int c_frame = 160;
// The largest frame the speech path takes from the peer: 80 ms.
constexpr int c_maxFrame = 640;
// The codes that G711 gives for sample 0 in each law. A zero byte would not do: in both laws it
// decodes to a value far from 0.
constexpr uint8_t c_ulawSilence = 0xFF;
constexpr uint8_t c_alawSilence = 0xD5;
constexpr auto c_framePeriod = std::chrono::milliseconds(20);

Logger* log()
{
    return Logger::Instance();
}

App* app()
{
    return App::m_pInstance;
}

// Null when the platform is not there, so callers check before each use.
SleepManager* sleepManager()
{
    PHAL* platform = PHALKeeper::getInstance()->phal();
    return platform != nullptr ? platform->getSleepManager() : nullptr;
}

// Without an App the state is dropped.
void postCall(uint32_t state)
{
    if (app() != nullptr)
        app()->postEvent(new CallEvent(state, GfString(), 0));
}

// Refused settings do not fail the call: it goes on with the socket's defaults, and a refused type
// of service or TTL is logged. The TTL is set for multicast only.
void tuneSocket(RtpCallSession& session, bool multicast)
{
    const int fd = session.socket();
    const int buffer = IMXSipUserAgent::c_receiveBuffer;
    const int on = 1;
    const int tos = IMXSipUserAgent::c_typeOfService;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (session.setTypeOfService(tos) != 0)
        log()->Log(LogCat::Sip, LogLevel::Error, "Error setting TOS %d %s", tos, std::strerror(errno));
    const int ttl = IMXSipUserAgent::c_multicastTtl;
    if (multicast && ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0)
        log()->Log(LogCat::Sip, LogLevel::Error, "Error setting TTL %d %s", ttl, std::strerror(errno));
}

// The SIP side reports a digit once, however many packets carry it.
void reportDtmf(ISipUserAgent* agent, const RtpCallSession::TelephoneEvent& event, uint32_t timestamp)
{
    if (agent != nullptr)
        agent->DtmfReceive(event.end, event.event, timestamp, event.volume, event.duration);
}

// The address is in network byte order, as inet_ntop expects in s_addr and as inet_pton delivers
// it in startCall.
std::string dotted(uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr in {};
    in.s_addr = address;
    ::inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

} // namespace

IMXSipUserAgent* IMXSipUserAgent::m_pSipUserAgent = nullptr;

IMXSipUserAgent* IMXSipUserAgent::getInstance(const CallAudioServices& services)
{
    static std::once_flag once;
    // Only the services of the first call are used; later callers get the same object whatever
    // they pass.
    std::call_once(once, [&services] { m_pSipUserAgent = new IMXSipUserAgent(services); });
    return m_pSipUserAgent;
}

// The speech session is asked for once, here. If it is refused, m_media stays null for the life of
// this object and audioStart turns down every call.
IMXSipUserAgent::IMXSipUserAgent(const CallAudioServices& services)
    : m_services(services)
    , m_media(IMXMediaMgr::getInstance())
{
    log()->Log(LogCat::Sip, LogLevel::Info, "Enter %s", "IMXSipUserAgent::IMXSipUserAgent()");
}

IMXSipUserAgent::~IMXSipUserAgent()
{
    std::lock_guard<std::mutex> guard(m_callLock);
    // The threads work on members of this object, so they are joined before those go. Passing the
    // current id makes the id check in endStreamLocked succeed.
    if (m_session || m_txThread.started() || m_rxThread.started())
        endStreamLocked(m_currentCallId.c_str());
}

// The count belongs to the session, so it reads 0 when no session exists.
unsigned IMXSipUserAgent::foreignPackets() const
{
    return m_session ? m_session->foreignPackets() : 0;
}

// Opens the speech session in the law of m_payloadType, which startStream must therefore set
// first.
bool IMXSipUserAgent::audioStart()
{
    log()->Log(
        LogCat::Sip, LogLevel::Info, "Enter %s, cmd %s", "bool IMXSipUserAgent::audioControl(AudioCmd)", "Start");
    // Without the speech session (its media image was refused) no call
    // has audio; the refusal was logged when the session was asked for.
    if (m_media == nullptr || m_media->SpeechInit(m_payloadType == RtpCallSession::c_payloadAlaw) != 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "IMXSipUserAgent::audioControl SpeechInit() FAILED!!!!");
        return false;
    }
    return true;
}

int IMXSipUserAgent::startStream(
    uint32_t remoteAddress, int remotePort, int localPort, int direction, int streamNumber, const char* callId)
{
    std::lock_guard<std::mutex> guard(m_callLock);
    const char* id = callId != nullptr ? callId : c_noActiveCalls;
    log()->Log(LogCat::Sip, LogLevel::Info, "IMXSipUserAgent::startStream %08x %d %d %d %d %s", remoteAddress,
        remotePort, localPort, direction, streamNumber, id);
    // A session that is still there is ended first, under its own id, so that two calls never
    // share the threads, the sockets or the speech session. The new call then goes on; the error
    // below is only a log line.
    if (m_txActive || m_rxActive || m_session) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "IMXSipUserAgent::StartStream - ending call already in progress");
        endStreamLocked(m_currentCallId.c_str());
        if (std::strcmp(id, c_noActiveCalls) != 0)
            log()->Log(
                LogCat::Sip, LogLevel::Error, "Trying to create new stream for id %s -- but call is still active!", id);
    }
    // Ids are cut at 128 characters here and in endStreamLocked alike. An id of 200 characters is
    // stored as its first 128, and the request to end it is cut to the same 128 and still matches.
    m_currentCallId.assign(id, strnlen(id, 128));
    log()->Log(LogCat::Sip, LogLevel::Info, "Starting new call(%s) currentCallId(%s)", id, m_currentCallId.c_str());
    if (SoundManagerInterface* sound = m_services.sound.get())
        sound->stopSound();
    // The upper limit is 65534 because RTCP takes the next port: 65534 + 1 = 65535 still fits 16
    // bits, where 65535 + 1 would wrap to 0.
    if (remotePort < 0 || remotePort > 65534 || localPort < 0 || localPort > 65534) {
        log()->Log(
            LogCat::Sip, LogLevel::Error, "IMXSipUserAgent::startStream - refused ports %d %d", remotePort, localPort);
        return -1;
    }
    // The SIP side passes the negotiated payload type as the stream number.
    m_payloadType
        = streamNumber == RtpCallSession::c_payloadAlaw ? RtpCallSession::c_payloadAlaw : RtpCallSession::c_payloadUlaw;
    if (!audioStart()) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "IMXSipUserAgent::StartStream audioControl(Start) FAILED!!!!!");
        return -1;
    }
    // Direction 0 receives only, 1 sends only and 2 does both; 3 is stored when no stream is up.
    if (direction < 0 || direction > 2) {
        log()->Log(LogCat::Sip, LogLevel::Error,
            "IMXSipUserAgent::startStream - Exiting due to invalid stream direction %d", direction);
        m_direction = 3;
        return -1;
    }
    m_direction = direction;
    // Each voipStart is answered by one voipEnd: on the failure paths below, or in endStreamLocked
    // for a call whose streams came up.
    if (SetupInterface* pages = m_services.setup.get())
        pages->voipStart();
    const bool multicast = isMulticast(remoteAddress);
    const uint16_t rtpPort = static_cast<uint16_t>(localPort);
    // A local port of 0 keeps RTCP at 0 as well, instead of asking for port 1.
    const uint16_t rtcpPort = localPort == 0 ? 0 : static_cast<uint16_t>(localPort + 1);
    std::string error;
    // A multicast call passes the group's address as the local one, a unicast call the wildcard
    // address.
    m_session = RtpCallSession::create(multicast ? dotted(remoteAddress) : "0.0.0.0", rtpPort, rtcpPort, error);
    if (!m_session) {
        log()->Log(LogCat::Sip, LogLevel::Error, "Failed to create RTP session - error = %s", error.c_str());
        if (SetupInterface* pages = m_services.setup.get())
            pages->voipEnd();
        m_direction = 3;
        return -1;
    }
    log()->Log(LogCat::Sip, LogLevel::Info, "Session creation success.");
    tuneSocket(*m_session, multicast);
    if (multicast)
        m_session->acceptAnySource();
    // All members of a multicast group use one port pair, so the local ports serve as the peer's
    // and remotePort is not used. A unicast peer at port 5004 gets its RTCP at 5005.
    m_session->setPeer(remoteAddress, multicast ? rtpPort : static_cast<uint16_t>(remotePort),
        multicast ? rtcpPort : static_cast<uint16_t>(remotePort + 1));
    if (direction == 0 || direction == 2) {
        log()->Log(LogCat::Sip, LogLevel::Info, "Creating receive stream for desc %d", m_session->socket());
        log()->Log(LogCat::Sip, LogLevel::Info, "Listen success, call rx is active");
        m_rxActive = true;
    }
    // A receive-only call needs no send stream, so it counts as successful from the start; the
    // other directions depend on openSendStream.
    bool sending = direction == 0;
    if (direction == 1 || direction == 2) {
        log()->Log(LogCat::Sip, LogLevel::Info, "Creating transmit stream");
        uint32_t ssrc = 0;
        uint16_t sequence = 0;
        // m_initialTimestamp is filled in here and becomes the timestamp of the transmit thread's
        // first frame.
        sending = m_session->openSendStream(ssrc, m_initialTimestamp, sequence);
        if (sending) {
            log()->Log(LogCat::Sip, LogLevel::Info, "Send stream success, call tx is active");
            m_txActive = true;
        } else {
            log()->Log(LogCat::Sip, LogLevel::Error, "Unable to create send stream");
        }
    }
    if (!sending) {
        if (SetupInterface* pages = m_services.setup.get())
            pages->voipEnd();
        m_direction = 3;
        return -1;
    }
    ++m_streamCounter;
    return 0;
}

void IMXSipUserAgent::modifyCommand(const char* command, int value, int device, int a, int b, int c)
{
    std::lock_guard<std::mutex> guard(m_callLock);
    log()->Log(LogCat::Sip, LogLevel::Info, "IMXSipUserAgent::ModifyStream %s %d %d %d %d %d", command ? command : "",
        value, device, a, b, c);
    // Whatever the command word, the call counts as established from here until endStreamLocked
    // clears the flag.
    m_callEstablished = true;
    const CallAudioCommands::Word word = CallAudioCommands::parse(command);
    // Talk and listen do the same here: the direction given to startStream, not the word, decides
    // what is received and sent. Without a session the threads stay down, as both loops use
    // m_session unchecked. A repeated word starts no second pair of threads but posts the event
    // again.
    if ((word == CallAudioCommands::Word::Talk || word == CallAudioCommands::Word::Listen) && m_session) {
        holdSleep();
        startThreads();
        postCall(CallEvent::c_audioStarted);
    }
    // Runs for talk and listen as well as for the level and mute words, and needs no session.
    CallAudioCommands::applySetting(word, value, device, m_services.setup.get());
}

// A second "TALK" of the same call takes no second hold: the end of the call
// gives back one.
void IMXSipUserAgent::holdSleep()
{
    if (m_sleepHeld)
        return;
    // With no sleep manager the flag stays false, so nothing is given back later and the next talk
    // word tries again.
    if (SleepManager* sleep = sleepManager()) {
        sleep->suspendSleep(SleepManager::SUSPEND_DEFAULT);
        m_sleepHeld = true;
    }
}

// Only a hold this call took is given back: a resume without one would end
// another caller's (a finger on the screen, a file transfer).
void IMXSipUserAgent::releaseSleep()
{
    if (!m_sleepHeld)
        return;
    m_sleepHeld = false;
    if (SleepManager* sleep = sleepManager())
        sleep->resumeSleep(SleepManager::SUSPEND_DEFAULT);
}

// Called under m_callLock with m_session set. Each thread is started only if it is not there yet,
// so a repeated command leaves running audio alone.
void IMXSipUserAgent::startThreads()
{
    log()->Log(LogCat::Sip, LogLevel::Info, "Enter %s", "void IMXSipUserAgent::startRxThread()");
    // A receive-only call still runs the transmit thread: it paces playback.
    m_rxActive = m_rxActive || m_direction == 0 || m_direction == 2;
    // A send-only call has m_rxActive false and gets no receive thread.
    if (m_rxActive && !m_rxThread.started()) {
        m_rxThread = NamedThread("SipAudioRX", LogCat::Sip, [this] { rxLoop(); });
    } else if (m_rxThread.started()) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "Rx Session already active");
    }
    log()->Log(LogCat::Sip, LogLevel::Info, "Enter %s", "void IMXSipUserAgent::startTxThread()");
    if (!m_txThread.started()) {
        // Set before the thread exists, because txLoop leaves at once when it finds the flag down.
        m_txActive = true;
        // Copied into the lambda, so the thread never reads the member that the next startStream
        // may overwrite.
        const uint32_t timestamp = m_initialTimestamp;
        m_txThread = NamedThread("SipAudioTX", LogCat::Sip, [this, timestamp] { txLoop(timestamp); });
    } else {
        log()->Log(LogCat::Sip, LogLevel::Warn, "Tx Session already active");
    }
    log()->Log(LogCat::Sip, LogLevel::Info, "Starting RxThread in IMXSipUserAgent::startTxThread");
}

// Takes packets from the session until m_rxActive falls. Telephone events go to the SIP side,
// G.711 frames are counted, recoded if necessary and written to the decoder, and other payload
// types are logged and dropped. m_session stays valid throughout, as endStreamLocked frees it only
// after joining this thread.
void IMXSipUserAgent::rxLoop()
{
    std::lock_guard<std::mutex> hold(m_rxLock);
    log()->Log(LogCat::Sip, LogLevel::Info, "Enter %s", "void sipEntryRxThread(int)");
    // The statistics of the peer's current source.
    uint32_t ssrc = 0;
    bool first = true;
    uint16_t previous = 0;
    uint16_t firstSequence = 0;
    uint16_t lastSequence = 0;
    unsigned packets = 0;
    unsigned lost = 0;
    while (m_rxActive) {
        RtpCallSession::Packet packet;
        if (m_session->receive(packet) != 0) {
            // The short pause keeps an idle or failing socket from spinning the processor, and the
            // flag is looked at again right after it.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (packet.payloadType == RtpCallSession::c_payloadTelephoneEvent) {
            RtpCallSession::TelephoneEvent event;
            if (RtpCallSession::parseTelephoneEvent(packet, event))
                reportDtmf(m_services.sipUserAgent.get(), event, packet.timestamp);
            continue;
        }
        if (packet.payloadType != RtpCallSession::c_payloadUlaw
            && packet.payloadType != RtpCallSession::c_payloadAlaw) {
            log()->Log(LogCat::Sip, LogLevel::Error, "Unsupported RTP protocol type 0x%x", packet.payloadType);
            log()->Log(LogCat::Sip, LogLevel::Error, "Seq(0x%x) Ssrc(0x%x) Flags(0x%x) Ver(0x%x) Timestamp (0x%x) ",
                packet.sequence, packet.ssrc, packet.marker ? 0x80 : 0, 2, packet.timestamp);
            continue;
        }
        ++m_received;
        // The figures of one source restart when the peer changes its SSRC, since a new source
        // numbers its packets afresh. m_received and m_lost run on across sources and calls.
        if (first || packet.ssrc != ssrc) {
            if (!first)
                log()->Log(LogCat::Sip, LogLevel::Warn, "Found new ssrc stream %x - reseting stats", packet.ssrc);
            firstSequence = packet.sequence;
            // Zero means that no packet came before, so the first one of a source is not taken for
            // a gap.
            previous = 0;
            packets = 0;
            lost = 0;
        }
        ++packets;
        if (previous != 0 && packet.sequence != static_cast<uint16_t>(previous + 1)) {
            // The 16-bit cast carries the count over the wrap. With previous 65534 and sequence 2,
            // 2 - 65534 - 1 = -65533 becomes 3: packets 65535, 0 and 1 are missing.
            const unsigned missing = static_cast<uint16_t>(packet.sequence - previous - 1);
            lost += missing;
            m_lost += missing;
            log()->Log(LogCat::Sip, LogLevel::Info, "Missed RTP Seq No: ssrc 0x%x, cur %d, lost %u/%u totalLost %u",
                packet.ssrc, packet.sequence, missing, lost, m_lost.load());
        }
        first = false;
        ssrc = packet.ssrc;
        lastSequence = packet.sequence;
        // A frame of the other law is recoded to the call's, not played as
        // noise.
        const uint8_t* payload = packet.payload;
        uint8_t recoded[c_maxFrame];
        if (packet.payloadType != m_payloadType) {
            // The cap keeps the loop inside recoded; what a longer frame has beyond 640 bytes is
            // cut. Each byte goes through linear: u-law silence 0xFF becomes sample 0 and then
            // A-law 0xD5.
            const int length = std::min(packet.length, c_maxFrame);
            for (int i = 0; i < length; ++i)
                recoded[i] = m_payloadType == RtpCallSession::c_payloadAlaw
                    ? G711::alawFromLinear(G711::ulawToLinear(packet.payload[i]))
                    : G711::ulawFromLinear(G711::alawToLinear(packet.payload[i]));
            payload = recoded;
            packet.length = length;
        }
        // A refused frame is logged and the loop goes on with the next packet, so one bad write
        // does not end the call.
        if (m_media->SpeechWrite(payload, packet.length, packet.sequence, packet.timestamp) != 0)
            log()->Log(LogCat::Sip, LogLevel::Error, "IMXIntercom[entryRxThread]: SpeechWrite failed");
        previous = packet.sequence;
    }
    m_session->release();
    log()->Log(LogCat::Sip, LogLevel::Info, "Starting Seq No: %d, Ending SeqNo: %d, missed packets %u/%u",
        firstSequence, lastSequence, lost, packets);
    log()->Log(LogCat::Sip, LogLevel::Info, "SIP: Rx thread exitting");
}

// Reads one captured frame per pass and sends it, or silence in its place, until m_txActive falls.
// It runs for receive-only calls too. The timestamp is the thread's own copy and moves on with
// every pass.
void IMXSipUserAgent::txLoop(uint32_t timestamp)
{
    std::lock_guard<std::mutex> hold(m_txLock);
    log()->Log(LogCat::Sip, LogLevel::Info, "Enter %s", "void sipEntryTxThread(int, int, int)");
    uint8_t frame[c_frame];
    // The capture device paces the loop; a device that does not block (a
    // null or file PCM) is held to one frame every 20 ms.
    auto due = std::chrono::steady_clock::now();
    // Starting from raised means that a call begun with the panel up restarts nothing, while one
    // begun with it lowered restarts the canceller at the first lift.
    bool raised = true;
    while (m_txActive) {
        std::memset(frame, 0, sizeof frame);
        // Raised from lowered, the panel's echo path is another: the echo
        // canceller starts afresh. Only it is restarted, from this thread,
        // which alone uses it; the receive side plays on meanwhile.
        const bool raisedNow = !PanelPosition::isLowered();
        if (raisedNow && !raised) {
            log()->Log(LogCat::Sip, LogLevel::Info,
                "restart AEC when Orlavane switched to raised position from lowered postion\n");
            m_media->media().restartEchoCanceller();
        }
        raised = raisedNow;
        int length = 0;
        // The frame is read even when it will not be sent, because a blocking read is what paces
        // the loop.
        if (m_media->SpeechRead(frame, c_frame, length) != 0) {
            log()->Log(LogCat::Sip, LogLevel::Error, "IMXSipUserAgent[entryTxThread]: SpeechRead failed");
        } else if (m_session->isSending()) {
            // Listen only, a muted microphone and a lowered panel send
            // silence in place of the captured frame.
            if (m_direction == 0 || CallAudioCommands::isMicMuted() || PanelPosition::isLowered()) {
                log()->Log(LogCat::Sip, LogLevel::Diag, "Mic is muted or listen only mode-- sending silence");
                // The silence byte follows the call's law, so the peer keeps receiving a steady
                // stream of valid frames.
                std::memset(frame, m_payloadType == RtpCallSession::c_payloadAlaw ? c_alawSilence : c_ulawSilence,
                    sizeof frame);
                m_session->send(frame, c_frame, m_payloadType, timestamp);
            } else {
                if (m_session->send(frame, c_frame, m_payloadType, timestamp) != 0)
                    log()->Log(LogCat::Sip, LogLevel::Error, "%s Send packet failed: error = %s",
                        "void sipEntryTxThread(int, int, int)", m_session->lastError().c_str());
                // Queued digits follow a captured frame on this branch only, and share its
                // timestamp.
                sendQueuedDtmf(*m_session, timestamp);
            }
        }
        // Advances even when the read failed or nothing was sent, so the timestamp keeps step with
        // real time and the peer sees a gap of the right length.
        timestamp += c_frame;
        due += c_framePeriod;
        const auto now = std::chrono::steady_clock::now();
        // due moves in fixed 20 ms steps, so small delays do not add up. A loop that is 100 ms
        // behind runs five periods without sleeping to catch up; beyond 200 ms the lost time is
        // dropped.
        if (due > now)
            std::this_thread::sleep_until(due);
        else if (now - due > std::chrono::milliseconds(200))
            due = now; // a stalled device: no burst to catch up
    }
    log()->Log(LogCat::Sip, LogLevel::Info, "Tx thread exitting");
}

// Only takes the lock. startStream and the destructor already hold it and call endStreamLocked
// directly, since locking a std::mutex twice from one thread is undefined.
bool IMXSipUserAgent::EndStream(const char* callId)
{
    std::lock_guard<std::mutex> guard(m_callLock);
    return endStreamLocked(callId);
}

// The order matters: flags down, threads joined, session freed, speech codecs closed.
// m_currentCallId is kept, so a second request with the same id runs through again and returns
// true, finding nothing left to stop.
bool IMXSipUserAgent::endStreamLocked(const char* callId)
{
    log()->Log(LogCat::Sip, LogLevel::Info, "Enter %s", "virtual bool IMXSipUserAgent::EndStream(char*)");
    // Posted before the id is compared, so listeners also hear of a request that is then refused.
    postCall(CallEvent::c_streamsEnding);
    const std::string id = callId != nullptr ? std::string(callId, strnlen(callId, 128)) : std::string();
    // A late request for another call must not cut off the current one. A null id is compared as
    // an empty string.
    if (id != m_currentCallId) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "End stream request for callID %s but current call is %s", id.c_str(),
            m_currentCallId.c_str());
        return false;
    }
    // The single | is deliberate: with || a true m_txActive would skip the second exchange,
    // m_rxActive would stay up and the join of the receive thread would not return.
    const bool wasActive = m_txActive.exchange(false) | m_rxActive.exchange(false);
    if (m_txThread.started())
        m_txThread.join();
    if (m_rxThread.started())
        m_rxThread.join();
    if (m_session) {
        // The session's streams close with it.
        log()->Log(LogCat::Sip, LogLevel::Info, "IMXSipUserAgent::EndStream - closing send stream");
        log()->Log(LogCat::Sip, LogLevel::Info, "IMXSipUserAgent::EndStream - closing receive stream");
        log()->Log(LogCat::Sip, LogLevel::Info, "IMXSipUserAgent::EndStream - calling fnsRtpSessionClose");
        // Both loops use m_session without a lock, so it may go only after the joins above.
        m_session.reset();
    }
    m_direction = 3;
    // A start that failed before any stream came up has called voipEnd itself, so the pages are
    // told only when a stream was active.
    if (wasActive)
        if (SetupInterface* pages = m_services.setup.get())
            pages->voipEnd();
    log()->Log(LogCat::Sip, LogLevel::Info, "Enter %s, cmd %s", "bool IMXSipUserAgent::audioControl(AudioCmd)", "Stop");
    // Comes after the joins, so no SpeechRead or SpeechWrite of these threads is under way while
    // the codecs close.
    if (m_media != nullptr)
        m_media->SpeechShutdown();
    // Digits still queued are dropped here and do not go out in the next call.
    discardDtmf();
    releaseSleep();
    m_callEstablished = false;
    log()->Log(LogCat::Sip, LogLevel::Info, "Exit %s, result(%d)", "virtual bool IMXSipUserAgent::EndStream(char*)", 1);
    return true;
}

// Accepts a dotted IPv4 address only; host names are refused with -1. The stream number 0 selects
// u-law, so an intercom call always speaks it.
int IMXSipUserAgent::startCall(const char* address, int remotePort, int localPort, int direction)
{
    in_addr remote {};
    if (address == nullptr || ::inet_pton(AF_INET, address, &remote) != 1) {
        log()->Log(LogCat::Sip, LogLevel::Error, "failed to convert ip addr %s", address ? address : "(null)");
        return -1;
    }
    return startStream(remote.s_addr, remotePort, localPort, direction, 0, c_intercomCallId);
}

// Ends the intercom's call only: while a SIP call with another id is running, the id check leaves
// that call alone.
void IMXSipUserAgent::endCall()
{
    EndStream(c_intercomCallId);
}

bool IMXSipUserAgent::isMicMuted()
{
    return CallAudioCommands::isMicMuted();
}

// m_portLock guards the function object alone, apart from m_callLock, so installing it never waits
// for a call that is starting or ending.
void IMXSipUserAgent::setVoipCommandPort(CommandPortQuery port)
{
    std::lock_guard<std::mutex> guard(m_portLock);
    m_commandPort = std::move(port);
}

void IMXSipUserAgent::endCallNotify()
{
    log()->Log(LogCat::Sip, LogLevel::Info, "IMXSipUserAgent::endCallNotify Sending [%s]", "^ICE");
    CommandPortQuery query;
    {
        std::lock_guard<std::mutex> guard(m_portLock);
        // Copied under the lock and called outside it, so a slow query, or one that installs
        // another, does not block on m_portLock.
        query = m_commandPort;
    }
    const uint32_t port = query ? query() : 1;
    // The command goes out before the call is ended, and without m_callLock, which endCall takes
    // for itself.
    QueryReply::sendCommand(static_cast<uint16_t>(port), GfString("^ICE"));
    endCall();
}
