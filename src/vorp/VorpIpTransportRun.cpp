// The IP transport's thread: one pass connects, reads or drops the link, then
// delivers the queued events.
#include "vorp/VorpIpTransport.h"

#include "kv/kvTimeScale.h"
#include "vorp/VorpIpTransportLog.h"
#include "vorp/VorpTransportListener.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

// Rounds up, so 0.4 ms left gives 1: rounding down would hand poll a zero and end the wait early.
// A deadline already past gives 0, never a negative number, which poll would take as waiting
// without end.
long msUntil(std::chrono::steady_clock::time_point end)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return left.count() > 0 ? long(left.count()) : 0;
}

} // namespace

// The end is fixed once, so wake-ups and signals do not lengthen the wait. A wake-up only makes
// the loop look at the flags again; if neither stop nor disconnect is set, the wait goes on for
// the time left.
int VorpIpTransport::waitFor(int fd, short events, long nominalMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kvScaledMs(nominalMs));
    for (;;) {
        if (stopRequested() || m_disconnect)
            return -1;
        // With no descriptor only the wake entry is polled, and the call becomes a pause that can
        // be cut short.
        pollfd fds[2] = { { m_wakeFd, POLLIN, 0 }, { fd, events, 0 } };
        const int n = ::poll(fds, fd >= 0 ? 2 : 1, int(msUntil(end)));
        if (n < 0 && errno != EINTR)
            return -1;
        // The wake entry is served before the socket, so a request is seen before more data is
        // read; the data stays ready for the next poll. It must be drained, or poll would return
        // at once from then on. The drain ends when a read brings nothing, which needs a
        // non-blocking descriptor.
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            while (::read(m_wakeFd, &count, sizeof count) > 0) { }
            continue;
        }
        // Errors and hang-ups count as ready too, whatever events were asked for, so the caller
        // meets them in its own read.
        if (n > 0 && fds[1].revents)
            return 1;
        if (n == 0)
            return 0;
    }
}

// Unlike waitFor this does not look at m_disconnect, so a request to break the link does not
// shorten a retry delay.
void VorpIpTransport::pauseFor(long nominalMs, bool untilConnect)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kvScaledMs(nominalMs));
    while (!stopRequested() && !(untilConnect && m_connect)) {
        const long left = msUntil(end);
        if (left <= 0)
            return;
        pollfd wakeFd { m_wakeFd, POLLIN, 0 };
        if (::poll(&wakeFd, 1, int(left)) > 0) {
            uint64_t count;
            while (::read(m_wakeFd, &count, sizeof count) > 0) { }
        }
    }
}

void VorpIpTransport::run()
{
    for (;;) {
        // Tested at the top of each pass. The sockets are closed here because no other thread may
        // close them.
        if (stopRequested()) {
            VORP_IP_LOG(Info, "Exiting %s thread", getName());
            if (closeUdpListenSocket())
                postText(VorpTransportEvent::SocketClosure, "VORP transport stopped, closed UDP/Listen socket for %s");
            if (closeTcpSocket())
                postText(VorpTransportEvent::SocketClosure, "VORP transport stopped, closed tcp socket for %s");
            return;
        }
        // The flag is cleared before the socket is closed, so a mode change arriving meanwhile is
        // kept for the next pass.
        if (m_modeChanged.exchange(false) && closeUdpListenSocket())
            postText(VorpTransportEvent::SocketClosure, "VORP mode changed, closed UDP/Listen socket for %s");
        VORP_IP_LOG(Debug, "Loop start: m_connect: %i m_disconnect: %i m_connectStatus: %i", int(m_connect.load()),
            int(m_disconnect.load()), int(m_connectStatus.load()));
        ++m_passes;
        writeHeartbeat();

        if (m_connectStatus != StatusConnected) {
            // With no link there is nothing to break. Left set, the flag would make every waitFor
            // return at once.
            m_disconnect = false;
            if (!m_connect) {
                // A link nobody wants keeps no discovery socket either.
                if (closeUdpListenSocket())
                    postText(VorpTransportEvent::SocketClosure,
                        "VORP IP closing connection, UDP/Listen socket closed for %s");
                // The idle wait ends as soon as a connection is requested; otherwise the loop
                // comes round after five nominal seconds to write its heartbeat.
                pauseFor(c_idleWaitMs, true);
            } else {
                // Discovery keeps its socket and its schedule from pass to
                // pass until a master binds the panel; every other mode, and
                // discovery whose socket is gone, makes a new attempt.
                const bool discovering = m_mode == ModeRqt && m_udpSocket >= 0 && getDiscoveryState() != NotStarted;
                if (!discovering) {
                    VORP_IP_LOG(Debug, "Calling MakeConnection");
                    makeConnection();
                    // In RQT mode an open socket without a connection is the normal state of
                    // discovery and not a failure, so no retry delay is due.
                    const bool discoveryOpen = m_mode == ModeRqt && m_udpSocket >= 0;
                    if (m_connectStatus != StatusConnected && !discoveryOpen) {
                        VORP_IP_LOG(Info, "connect attempt failed, delaying by %i", getRetryDelay());
                        pauseFor(getRetryDelay());
                    }
                }
                if (m_mode == ModeRqt && m_connectStatus != StatusConnected) {
                    // The bind arrives in onDataEvent or checkRQT of an earlier pass and becomes
                    // the connected status here, one pass later.
                    if (getDiscoveryState() == Bound) {
                        setBoundStatus();
                    } else if (m_udpSocket >= 0) {
                        const int n = getPacket(m_receive, c_receiveSize, c_readWaitMs);
                        if (n > 0)
                            onDataEvent(m_receive, n);
                        // Called whether or not a datagram came, because discovery also has to
                        // move on when no master answers. The read above limits the gap to about a
                        // nominal second.
                        checkRQT();
                    }
                }
            }
        } else if (!m_connect || m_disconnect) {
            VORP_IP_LOG(Info, "Calling breakConnection %i %i", int(m_connect.load()), int(m_disconnect.load()));
            breakConnection();
            pauseFor(c_breakPauseMs);
        } else {
            VORP_IP_LOG(Debug, "Getting Data");
            // The read waits a nominal second at most, so the time-out below is also tested on a
            // silent link.
            const int n = getPacket(m_receive, c_receiveSize, c_readWaitMs);
            if (n > 0) {
                VORP_IP_LOG(Debug, "Received data %i", n);
                onDataEvent(m_receive, n);
            }
            if (m_mode == ModeRqt)
                checkRQT();
            // Only logged. The link is not dropped for it here; if the master stays silent, the
            // time-out ends it.
            if (!isInterfaceUp())
                VORP_IP_LOG(Warn, "interface is not ready!");
            if (isTransportTimedOut()) {
                kvLogWarn(m_log, "VorpIpTransport::run %s Transport has timed out!", getName());
                // Discovery would otherwise hear only the silent master's
                // address from now on and never take another master's bind.
                if (m_mode == ModeRqt && getDiscoveryState() == Bound)
                    forgetMaster();
                breakConnection();
                pauseFor(c_breakPauseMs);
            }
        }
        // Events queued by the steps above are delivered here, at the end of the pass, after the
        // link's state has settled.
        dispatchEvents();
    }
}

// Returns 0 when the link is up or, in RQT mode, when the discovery socket is open, and -1
// otherwise. Leftover sockets are closed before the mode's routine runs, so each attempt starts
// with none.
int VorpIpTransport::makeConnection()
{
    ++m_connectAttempts;
    VORP_IP_LOG(Info, "ConnectAttempts: %d, Mode:%i URL:%s", int(m_connectAttempts.load()), int(m_mode.load()),
        getMasterURL().c_str());
    // Leaves before any socket or status is touched. When run made the call, it waits the retry
    // delay and tries again.
    if (!isInterfaceUp()) {
        VORP_IP_LOG(Error, "interface not ready for %s", wiredInterface().c_str());
        return -1;
    }
    // A new attempt answers every earlier request to break the link.
    m_disconnect = false;
    if (closeUdpListenSocket()) {
        VORP_IP_LOG(Warn, ": Connect call with open UDP socket");
        postText(VorpTransportEvent::SocketClosure, "VORP opening new connection, closed UDP socket for %s");
    }
    if (closeTcpSocket()) {
        VORP_IP_LOG(Warn, "Connect call with open socket, closing");
        postText(VorpTransportEvent::SocketClosure, "VORP opening new connection, closed TCP socket for %s");
    }
    m_connectStatus = StatusNotConnected;
    // Read once, because another thread can change the mode: the acknowledge setting and the
    // routine chosen below must belong to the same mode.
    const int mode = m_mode;
    // Datagrams can get lost unnoticed, so the two UDP modes need acknowledgements, while TCP
    // delivers or reports an error.
    setAckMode(mode == ModeUrlUdp || mode == ModeRqt);
    int result = -1;
    switch (mode) {
    case ModeAuto:
        result = autoConnect();
        break;
    case ModeUrl:
        result = urlConnect();
        break;
    case ModeListen:
        result = passiveConnect();
        break;
    case ModeUrlUdp:
        result = urlUDPConnect();
        break;
    case ModeRqt:
        result = rqtConnect();
        break;
    default:
        VORP_IP_LOG(Error, "invalid mode %d", mode);
        break;
    }
    // The attempt itself may have waited long for a blink or a master. Starting the silence time
    // anew keeps that wait from counting against the fresh link.
    freshenTransportTimeout();
    return result;
}

// Can be called with nothing open: each close reports whether there was a socket, and only then is
// an event posted.
void VorpIpTransport::breakConnection()
{
    VORP_IP_LOG(Debug, "");
    if (closeUdpListenSocket())
        postText(VorpTransportEvent::SocketClosure, "VORP IP closing connection, UDP/Listen socket closed for %s");
    if (closeTcpSocket())
        postText(VorpTransportEvent::SocketClosure, "VORP IP closing connection, TCP socket closed for %s");
    // Setting and testing in one step lets the connect event fire once for each lost link; a
    // second call finds the status already cleared and stays quiet.
    if (m_connectStatus.exchange(StatusNotConnected) != StatusNotConnected)
        fireConnectEvent();
}
