/*
 * Runs one RTP audio call at a time between the sound device and a peer or a multicast group.
 * startCall checks its arguments, creates the session and sets m_rxActive and m_txActive for the
 * wanted directions, but no audio moves until modifyCommand receives a talk or listen word and
 * starts the threads. Each thread opens the device for itself and loops until its flag is cleared.
 * The public call operations take m_callLock, while the loops never do, so endCallLocked can join
 * them with the lock held. Teardown order matters: flags, joins, then the session.
 */
#include "audio/Intercom.h"

#include "audio/CallAudioCommands.h"
#include "base/Logger.h"
#include "core/SetupInterface.h"
#include "kv/kvSysRoot.h"
#include "kv/net/IpConfig.h"
#include "kv/net/kvIpConfig.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

// The OSS requests of the platform's sound driver (the requests themselves,
// so no OSS header is needed).
constexpr unsigned long c_dspSpeed = 0xC0045002; // SNDCTL_DSP_SPEED
constexpr unsigned long c_dspSetFragment = 0xC004500A; // SNDCTL_DSP_SETFRAGMENT
// Half of Intercom::c_frameBytes, which is 10 ms of u-law at 8000 bytes a second. Both loops
// handle a frame as exactly two halves, so the two constants must change together.
constexpr int c_halfFrame = 80;
// The u-law code for a zero sample; a buffer cleared to 0x00 would be a loud value instead.
constexpr uint8_t c_ulawSilence = 0xFF;
// The playing time of one frame: 160 samples at 8000 a second. It must follow c_frameBytes and the
// rate set in openDevice.
constexpr auto c_framePeriod = std::chrono::milliseconds(20);

Logger* log()
{
    return Logger::Instance();
}

bool isMulticast(uint32_t networkOrder)
{
    return (ntohl(networkOrder) & 0xF0000000U) == 0xE0000000U;
}

// The socket options of an intercom session; results logged, not fatal.
void tuneSocket(int fd)
{
    const int buffer = Intercom::c_receiveBuffer;
    const int on = 1;
    const int priority = Intercom::c_socketPriority;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Linux lets an ordinary process set priorities 0 to 6 only, so 184 needs the network
    // administration capability. Without it the call goes on at the default priority and just the
    // warning is left.
    if (::setsockopt(fd, SOL_SOCKET, SO_PRIORITY, &priority, sizeof priority) != 0)
        log()->Log(LogCat::Misc, LogLevel::Warn, "Intercom::startCall cannot set socket priority %d: %s", priority,
            std::strerror(errno));
}

} // namespace

Intercom* Intercom::m_pInstance = nullptr;

// Only the first call's setup is used; later calls get the existing object and their argument is
// ignored. call_once makes simultaneous first calls wait for the one construction.
Intercom* Intercom::getInstance(ServiceRef<SetupInterface> setup)
{
    static std::once_flag once;
    std::call_once(once, [&setup] { m_pInstance = new Intercom(setup); });
    return m_pInstance;
}

Intercom::Intercom(ServiceRef<SetupInterface> setup)
    : m_setup(setup)
{
}

// Ends a running call so that both threads are joined before the members they use are destroyed.
// It calls endCallLocked rather than endCall because m_callLock is not recursive and is already
// held here.
Intercom::~Intercom()
{
    log()->Log(LogCat::Misc, LogLevel::Info, "Intercom destructor");
    std::lock_guard<std::mutex> guard(m_callLock);
    endCallLocked();
}

// Picks the address in order: the one set by setLocalAddress, the wired interface's, then the
// wireless one's if the wired gave nothing. An empty result means no address was found, and
// startCall then refuses the call.
std::string Intercom::localAddress() const
{
    if (!m_localAddress.empty())
        return m_localAddress;
    PHAL* phal = PHALKeeper::getInstance()->phal();
    // Zeroed, so that ipAddress reads as an empty string if the query fills nothing in.
    IpConfig config {};
    // The address is what counts: a missing interface file still leaves it.
    const char* wired = phal != nullptr ? phal->primaryEthernetInterface() : "eth0";
    kvIpConfigGet(&config, wired, nullptr);
    if (config.ipAddress[0] == '\0' && phal != nullptr && phal->supportsWireless())
        kvIpConfigGet(&config, phal->getWirelessInterfaceName(), nullptr);
    return config.ipAddress;
}

// The count belongs to the session, so it is 0 between calls and does not add up over several
// calls.
unsigned Intercom::foreignPackets() const
{
    return m_session ? m_session->foreignPackets() : 0;
}

// Direction 0 receives, 1 sends and 2 does both. The result is -1 for a refused or failed call and
// 0 once the session is up. The argument checks come before voipStart, so a refused call needs no
// voipEnd.
int Intercom::startCall(const char* address, int remotePort, int localPort, int direction)
{
    std::lock_guard<std::mutex> guard(m_callLock);
    log()->Log(LogCat::Misc, LogLevel::Info, "Intercom::startCall %s %d %d %d txThread %d  rxThread %d",
        address ? address : "(null)", remotePort, localPort, direction, m_txThread.started() ? 1 : 0,
        m_rxThread.started() ? 1 : 0);
    m_callEstablished = false;
    if (m_txActive || m_rxActive || m_session) {
        log()->Log(LogCat::Misc, LogLevel::Warn, "Intercom::startCall - exiting - call already in progress");
        return -1;
    }
    const std::string local = localAddress();
    if (local.empty()) {
        log()->Log(LogCat::Misc, LogLevel::Error, "Intercom::startCall - no local address");
        return -1;
    }
    log()->Log(LogCat::Misc, LogLevel::Info, "Local IP address = %s", local.c_str());
    in_addr remote {};
    // Only a numeric IPv4 address passes; host names are not resolved. The null test must stay
    // ahead of inet_pton and of the string comparison below, neither of which may be given a null
    // pointer.
    if (address == nullptr || ::inet_pton(AF_INET, address, &remote) != 1) {
        log()->Log(LogCat::Misc, LogLevel::Error, "failed to convert ip addr %s", address ? address : "(null)");
        return -1;
    }
    if (local == address) {
        log()->Log(LogCat::Misc, LogLevel::Warn, "Source IP %s     Dest IP %s are the same!", local.c_str(), address);
        return -1;
    }
    // Keeps the later casts of the two ports to uint16_t from cutting off bits. Port 0 is let
    // through.
    if (remotePort < 0 || remotePort > 65535 || localPort < 0 || localPort > 65535) {
        log()->Log(LogCat::Misc, LogLevel::Error, "Intercom::startCall - refused ports %d %d", remotePort, localPort);
        return -1;
    }
    m_micMuted = false;
    if (direction < 0 || direction > 2) {
        log()->Log(
            LogCat::Misc, LogLevel::Error, "Intercom::startCall - Exiting due to invalid call type %d", direction);
        // 3 is the idle value that isCallActive tests for, so a refused direction leaves no call
        // showing as active.
        m_callType = 3;
        return -1;
    }
    m_callType = direction;
    // Set before the session exists; if creation fails, endCallLocked takes back this flag, the
    // call type and the voipStart below.
    m_callEstablished = true;
    if (SetupInterface* pages = m_setup.get())
        pages->voipStart();

    const uint16_t rtpPort = static_cast<uint16_t>(localPort);
    // The RTCP port is the one after the RTP port, so 5004 gives 5005. A local port of 0 stays 0
    // for both instead of asking for port 1.
    const uint16_t rtcpPort = localPort == 0 ? 0 : static_cast<uint16_t>(localPort + 1);
    m_multicast = isMulticast(remote.s_addr);
    if (m_multicast)
        log()->Log(LogCat::Misc, LogLevel::Info, "Processing as multicast.");
    std::string error;
    // A group call is created on the group's address, a direct call on the panel's own.
    m_session = RtpCallSession::create(m_multicast ? address : local, rtpPort, rtcpPort, error);
    if (!m_session) {
        // Reported as a failure (the call is not up), not as success.
        log()->Log(LogCat::Misc, LogLevel::Error, "Failed to create RTP session - error = %s", error.c_str());
        // The lock is already held, so the locked variant is used. m_callType has left 3 by now,
        // which makes it call voipEnd to match the voipStart above.
        endCallLocked();
        return -1;
    }
    log()->Log(LogCat::Misc, LogLevel::Info, "Session creation success!");
    const int fd = m_session->socket();
    if (m_multicast) {
        const int rc = m_session->setMulticastTtl(c_multicastTtl);
        log()->Log(LogCat::Misc, LogLevel::Info, "Setting TTL for rtp_sock to %d rc=%d", c_multicastTtl, rc);
        m_session->setMulticastInterface(local);
        // Members of the group on this host hear the call too.
        m_session->setMulticastLoopback(true);
        // Every member of the group is heard.
        m_session->acceptAnySource();
    }
    tuneSocket(fd);
    // Multicast sends to the group at the session's own ports.
    const uint16_t peerPort = m_multicast ? rtpPort : static_cast<uint16_t>(remotePort);
    const uint16_t peerRtcp = m_multicast ? rtcpPort : static_cast<uint16_t>(remotePort + 1);
    m_session->setPeer(remote.s_addr, peerPort, peerRtcp);
    if (direction == 0 || direction == 2) {
        log()->Log(LogCat::Misc, LogLevel::Info, "Creating receive stream");
        // Only permits receiving: startRxThread tests this flag, and the thread itself starts with
        // the talk or listen command.
        m_rxActive = true;
        log()->Log(LogCat::Misc, LogLevel::Info, "Listen success");
    }
    if (direction == 1 || direction == 2) {
        log()->Log(LogCat::Misc, LogLevel::Info, "Creating transmit stream");
        uint32_t ssrc = 0;
        uint16_t sequence = 0;
        // Of the three values only the timestamp is kept; startTxThread hands it to txLoop as the
        // timestamp of the first packet.
        if (m_session->openSendStream(ssrc, m_initialTimestamp, sequence)) {
            log()->Log(LogCat::Misc, LogLevel::Info, "Send stream success");
            m_txActive = true;
        } else {
            log()->Log(LogCat::Misc, LogLevel::Error, "Unable to create send stream");
        }
    }
    return 0;
}

// Ignored unless a call is established. The arguments a, b and c are only logged, while value and
// device go on to applySetting, which is called for every word, including the ones handled here.
void Intercom::modifyCommand(const char* command, int value, int device, int a, int b, int c)
{
    std::lock_guard<std::mutex> guard(m_callLock);
    if (!m_callEstablished) {
        log()->Log(LogCat::Misc, LogLevel::Info, "Intercom::modifyCommand Exit since call was not established");
        return;
    }
    log()->Log(LogCat::Misc, LogLevel::Info, "Intercom::modifyCommand %s %d %d %d %d %d", command ? command : "", value,
        device, a, b, c);
    const CallAudioCommands::Word word = CallAudioCommands::parse(command);
    // Either word asks for both threads. The call's direction decides what really starts, since
    // each start method returns at once if its stream is not active or its thread already runs.
    // Repeating the command is therefore harmless.
    if (word == CallAudioCommands::Word::Talk || word == CallAudioCommands::Word::Listen) {
        startRxThread();
        startTxThread();
    }
    // The transmit loop sends silence while the flag is set.
    if (word == CallAudioCommands::Word::MuteMic)
        m_micMuted = value != 0;
    CallAudioCommands::applySetting(word, value, device, m_setup.get());
}

// The caller holds m_callLock, so two commands cannot both find the thread not started.
void Intercom::startRxThread()
{
    if (!m_rxActive || m_rxThread.started())
        return;
    m_rxThread = NamedThread("IntercomRx", LogCat::Misc, [this] { rxLoop(); });
}

void Intercom::startTxThread()
{
    if (!m_txActive || m_txThread.started())
        return;
    // Copied by value into the thread, which then counts on from its own copy without touching the
    // member.
    const uint32_t timestamp = m_initialTimestamp;
    m_txThread = NamedThread("IntercomTx", LogCat::Misc, [this, timestamp] { txLoop(timestamp); });
}

// Called on each audio thread, so every loop owns and closes its own descriptor. A result of -1
// does not end the loop: the receiver goes on taking packets without playing them, and the sender
// transmits silence.
int Intercom::openDevice(const char* name)
{
    const std::string path = kvSysPath("/dev/dsp");
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        log()->Log(LogCat::Misc, LogLevel::Error, "%s: cannot open /dev/dsp: %s", name, std::strerror(errno));
        return -1;
    }
    // Not const, because the driver may write the rate it really chose back into it.
    int rate = 8000;
    ::ioctl(fd, c_dspSpeed, &rate);
    int fragment = m_callType == 2 ? 0 : 1;
    ::ioctl(fd, c_dspSetFragment, &fragment);
    return fd;
}

void Intercom::rxLoop()
{
    log()->Log(LogCat::Misc, LogLevel::Info, "Rx Thread Started");
    const int fd = openDevice("IntercomRx");
    uint8_t frame[c_frameBytes];
    while (m_rxActive) {
        RtpCallSession::Packet packet;
        const int result = m_session->receive(packet);
        if (result == RtpCallSession::c_noPacket) {
            // receive does not wait for a packet, so without this pause the loop would spin and
            // take a whole processor core.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (packet.payloadType != RtpCallSession::c_payloadUlaw)
            continue;
        // Silence goes in first, so that a short packet does not replay the tail of the previous
        // one. A 100-byte payload leaves 60 bytes of silence; anything beyond 160 bytes is cut
        // off.
        std::memset(frame, c_ulawSilence, sizeof frame);
        std::memcpy(frame, packet.payload, std::min<int>(packet.length, c_frameBytes));
        if (fd >= 0) {
            [[maybe_unused]] ssize_t first = ::write(fd, frame, c_halfFrame);
            [[maybe_unused]] ssize_t second = ::write(fd, frame + c_halfFrame, c_halfFrame);
        }
    }
    // endCallLocked clears m_rxActive only after joining the transmit thread, so nothing is being
    // sent on the session at this point.
    m_session->release();
    if (fd >= 0)
        ::close(fd);
    log()->Log(LogCat::Misc, LogLevel::Info, "Awaiting rx thread deletion");
}

void Intercom::txLoop(uint32_t timestamp)
{
    const int fd = openDevice("IntercomTx");
    if (fd < 0)
        log()->Log(LogCat::Misc, LogLevel::Error, "Couldn't open /dev/dsp for reading");
    log()->Log(LogCat::Misc, LogLevel::Info, "Tx Thread Started");
    uint8_t frame[c_frameBytes];
    // A device that does not block (a file, a failed open) is paced by the
    // clock, one frame every 20 ms.
    auto due = std::chrono::steady_clock::now();
    while (m_txActive) {
        // This is what gets sent when the device could not be opened.
        std::memset(frame, c_ulawSilence, sizeof frame);
        if (fd >= 0) {
            for (int half = 0; half < 2; ++half) {
                const ssize_t got = ::read(fd, frame + half * c_halfFrame, c_halfFrame);
                // A short read keeps what arrived and pads the rest: 50 bytes are followed by 30
                // of silence. An error returns -1, which counts as 0 and silences the whole half.
                if (got < c_halfFrame)
                    std::memset(frame + half * c_halfFrame + (got > 0 ? got : 0), c_ulawSilence,
                        static_cast<std::size_t>(c_halfFrame - (got > 0 ? got : 0)));
            }
        }
        // The device is read even while muted and the result overwritten afterwards, so packets
        // and timestamps keep their pace and the peer sees no gap.
        if (m_micMuted)
            std::memset(frame, c_ulawSilence, sizeof frame);
        if (m_session->send(frame, c_frameBytes, RtpCallSession::c_payloadUlaw, timestamp) != 0)
            log()->Log(LogCat::Misc, LogLevel::Error, "Send packet failed: error = %s", m_session->lastError().c_str());
        // Advances by one per sample, even after a failed send, so the peer's timeline stays true.
        // Being unsigned, it wraps at 2^32 as RTP timestamps do.
        timestamp += c_frameBytes;
        // Deadlines are absolute, so delays do not add up. If the first pass takes 25 ms, its 20
        // ms deadline has passed and there is no sleep; the next pass aims at 40 ms again.
        due += c_framePeriod;
        std::this_thread::sleep_until(due);
    }
    if (fd >= 0)
        ::close(fd);
    log()->Log(LogCat::Misc, LogLevel::Info, "Awaiting tx thread deletion");
}

void Intercom::endCall()
{
    std::lock_guard<std::mutex> guard(m_callLock);
    endCallLocked();
}

// The caller must hold m_callLock. Calling it with no call up does no harm: no thread is joined
// and voipEnd is not called.
void Intercom::endCallLocked()
{
    log()->Log(LogCat::Misc, LogLevel::Info, "Intercom::endCall");
    m_txActive = false;
    if (m_txThread.started()) {
        log()->Log(LogCat::Misc, LogLevel::Info, "Intercom::endCall - deleting tx thread");
        // Waits for the current pass of the loop to finish, so endCall can block for about a
        // frame.
        m_txThread.join();
        log()->Log(LogCat::Misc, LogLevel::Info, "Intercom::endCall - successful tx thread deletion");
    }
    m_rxActive = false;
    if (m_rxThread.started()) {
        log()->Log(LogCat::Misc, LogLevel::Info, "Intercom::endCall - deleting rx thread");
        m_rxThread.join();
        log()->Log(LogCat::Misc, LogLevel::Info, "Intercom::endCall - successful rx thread deletion");
    }
    // Worked out before the session and the call type are reset below, as both tell whether there
    // was a call whose voipStart needs its voipEnd.
    const bool hadCall = m_callType != 3 || m_session;
    if (m_session) {
        log()->Log(LogCat::Misc, LogLevel::Info, "Intercom::endCall - calling fnsRtpSessionClose");
        // Only now may the session go, since both loops use m_session without a lock.
        m_session.reset();
    }
    m_callType = 3;
    if (hadCall) {
        log()->Log(LogCat::Misc, LogLevel::Info, "Intercom::endCall - calling Setup::voipEnd");
        if (SetupInterface* pages = m_setup.get())
            pages->voipEnd();
    }
    m_callEstablished = false;
}

// Opens the device for itself, apart from any call, and closes it again before returning. The
// result is negative if the open failed, otherwise that of close, which is 0 on success.
int Intercom::testMode(int mode, const char* name)
{
    log()->Log(LogCat::Misc, LogLevel::Info, "%s", name);
    const std::string path = kvSysPath("/dev/dsp");
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return fd;
    int rate = 48000;
    ::ioctl(fd, c_dspSpeed, &rate);
    ::ioctl(fd, c_dspSetFragment, &mode);
    const uint8_t zeros[960] = {};
    [[maybe_unused]] ssize_t written = ::write(fd, zeros, sizeof zeros);
    return ::close(fd);
}

int Intercom::enableTestMode()
{
    return testMode(2, "Intercom::enableTestMode");
}

int Intercom::disableTestMode()
{
    return testMode(3, "Intercom::disableTestMode");
}
