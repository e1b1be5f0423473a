// One connection attempt in each of the IP transport's modes.
#include "vorp/VorpIpTransport.h"

#include "kv/KvMutex.h"
#include "kv/kvHost.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpIpTransportLog.h"
#include "vorp/VorpTransportListener.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// All ones reads the same in host and network byte order, so it compares directly with addresses
// kept in network order.
constexpr uint32_t c_broadcast = 0xFFFFFFFFu;

// Zero and all ones both count as no address here. Callers use this to decide whether a text still
// needs a name lookup and whether its result can be followed.
bool usable(uint32_t address)
{
    return address != 0 && address != c_broadcast;
}

std::string dotted(uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    kvInetNtoa(address, text);
    return text;
}

// A master's blink: a whole protocol-2 frame with a good checksum, command
// 0x0502, from device 0. The source system, or -1 when it is none.
int blinkSystem(const uint8_t* data, int size)
{
    // Comes before any other read, because a datagram can be shorter than the length field itself.
    if (size < VORPmsg::c_dataOffset + 1 || data[0] != VORPmsg::c_protocol)
        return -1;
    const int length = vorp::get16(data + 1);
    // The length counts neither the three bytes in front of the header nor the checksum byte
    // behind the data, hence the 4. With a length of 20 the datagram must hold at least 24 bytes:
    // bytes 0 to 22 are summed and byte 23 is the checksum. Bytes beyond that are ignored.
    if (length < VORPmsg::c_headerSize || length + 4 > size)
        return -1;
    if (vorp::sum8(data, unsigned(length) + 3) != data[length + 3])
        return -1;
    const uint8_t* header = data + 3;
    if (vorp::get16(header + VORPmsg::CommandOffset) != VorpCommand::BlinkMessage_MD
        || vorp::get16(header + VORPmsg::SrcOffset + 2) != 0)
        return -1;
    return vorp::get16(header + VORPmsg::SrcOffset);
}

// The address a host text names: dotted, else resolved; 0 when neither.
uint32_t resolve(const std::string& host)
{
    uint32_t address = kvInetAddr(host.c_str());
    if (!usable(address) && !host.empty())
        address = kvHostResolve(host.c_str());
    return address;
}

} // namespace

// Copies URL and port under the settings mutex and drops it before resolving, since a name lookup
// can block and other threads need the settings. Works on the URL in use, so callers set that
// first.
uint32_t VorpIpTransport::LookupMasterURL()
{
    std::string url;
    uint16_t port;
    {
        KvMutexLocker lock(m_settingsMutex.get());
        url = m_masterUrl;
        port = m_masterPort;
    }
    uint32_t address = kvInetAddr(url.c_str());
    VORP_IP_LOG(Debug, "%0lx:%04x", static_cast<unsigned long>(address), port);
    if (!usable(address) && !url.empty()) {
        address = kvHostResolve(url.c_str());
        VORP_IP_LOG(Info, "Host %s converted to %s", url.c_str(), dotted(address).c_str());
    }
    // Stored even when the lookup found nothing, so the socket address never keeps the previous
    // master's. The return value tells the caller whether it can be used.
    setMasterSockAddr(address, port);
    return address;
}

// Must run before LookupMasterURL, which reads the two fields written here. One lock covers both,
// so a host is never paired with another setting's port.
void VorpIpTransport::useConfiguredMaster()
{
    KvMutexLocker lock(m_settingsMutex.get());
    m_masterUrl = m_configuredUrl;
    m_masterPort = m_configuredPort;
}

int VorpIpTransport::urlConnect()
{
    // The status on entry goes to becomeConnected by reference and then to postConnectEvent, which
    // therefore sees whatever the first left in it.
    uint32_t before = m_connectStatus;
    // Drops the system number of an earlier master. Auto mode does not do this, and there a number
    // that is set restricts which blinks are followed.
    m_systemNumber = 0;
    useConfiguredMaster();
    LookupMasterURL();
    if (openTcpSocket() == 0) {
        becomeConnected(before);
        char text[200];
        std::snprintf(text, sizeof text, "URL Connect: Address = %s:%i for %s", getMasterURL().c_str(), getMasterPort(),
            getName());
        postTextEvent(VorpTransportEvent::UrlConnect, text, 0);
        freshenTransportTimeout();
    } else {
        m_connectStatus = StatusNotConnected;
        postText(VorpTransportEvent::SocketClosure, "VORP URL Connect failed, cannot connect to master for %s");
        const sockaddr_in master = getMasterSockAddr();
        VORP_IP_LOG(Error, "Failed connection to %s:%d (0x%08X)", getMasterURL().c_str(), getMasterPort(),
            ntohl(master.sin_addr.s_addr));
    }
    postConnectEvent(before);
    return m_connectStatus == StatusConnected ? 0 : -1;
}

int VorpIpTransport::autoConnect()
{
    uint32_t before = m_connectStatus;
    VORP_IP_LOG(Warn, "");
    if (openUdpSocket() == 0) {
        std::string configured;
        {
            KvMutexLocker lock(m_settingsMutex.get());
            // No master is in use until a blink names one. The configured master stays in its own
            // field and serves below as a filter.
            m_masterUrl.clear();
            configured = m_configuredUrl;
        }
        // Only the configured master, when there is one, is followed.
        const bool filtered = !configured.empty() && configured != "0.0.0.0" && configured != "255.255.255.255";
        const uint32_t expected = filtered ? resolve(configured) : 0;
        if (filtered && !usable(expected))
            VORP_IP_LOG(Error, "configured master %s has no address; no blink is followed", configured.c_str());
        VORP_IP_LOG(Info, "starting autoDetect");
        // Other threads can change the mode or withdraw the connect request during the wait, so
        // the conditions are tested again after each wait of at most a nominal second. Stop and
        // disconnect requests come back from waitFor as -1.
        while (m_mode == ModeAuto && m_connectStatus != StatusConnected && m_udpSocket >= 0 && m_connect) {
            const int ready = waitFor(m_udpSocket, POLLIN, c_readWaitMs);
            if (ready < 0)
                break;
            if (ready == 0)
                continue;
            sockaddr_in from {};
            socklen_t fromLength = sizeof from;
            // Must not block: poll can report a datagram that the kernel then discards, and a
            // blocking read would leave the thread deaf to stop requests.
            const ssize_t n = ::recvfrom(
                m_udpSocket, m_receive, c_receiveSize, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n <= 0)
                continue;
            VORP_IP_LOG(Debug, "found a msg = %d", int(n));
            const int system = blinkSystem(m_receive, int(n));
            if (system < 0)
                continue;
            VORP_IP_LOG(Debug, "blink from system %d", system);
            if (filtered && from.sin_addr.s_addr != expected) {
                VORP_IP_LOG(
                    Debug, "blink from %s is not the configured master's", dotted(from.sin_addr.s_addr).c_str());
                continue;
            }
            // Zero accepts any system. With 7 set, a blink from system 9 is passed over even if
            // its address fits.
            if (m_systemNumber != 0 && m_systemNumber != system)
                continue;
            VORP_IP_LOG(Info, "found system");
            const std::string source = dotted(from.sin_addr.s_addr);
            // The blink gives only the address; the TCP connection goes to the standard port,
            // whatever port the datagram came from. The URL has to be stored first because
            // LookupMasterURL reads it back.
            storeUrl(source.c_str(), c_vorpPort);
            LookupMasterURL();
            // A failed connect does not end the attempt: the status stays unconnected and the loop
            // waits for the next blink.
            if (openTcpSocket() == 0) {
                becomeConnected(before);
                freshenTransportTimeout();
            }
            char text[200];
            std::snprintf(text, sizeof text, "Auto Connect: (Sys=%d) Blink Source Address = %s for %s", system,
                source.c_str(), getName());
            postTextEvent(VorpTransportEvent::AutoConnect, text, 0);
        }
        if (closeUdpListenSocket())
            postText(VorpTransportEvent::SocketClosure, "Auto Connect finished, closing listen socket for %s");
    }
    postConnectEvent(before);
    return m_connectStatus == StatusConnected ? 0 : -1;
}

// In this mode m_udpSocket holds the listening TCP socket, and the accepted link has its own
// descriptor, m_tcpSocket. That is why the listener can be closed while the link lives on.
int VorpIpTransport::passiveConnect()
{
    uint32_t before = m_connectStatus;
    m_systemNumber = 0;
    if (openListenSocket() == 0) {
        if (::listen(m_udpSocket, 1) != 0) {
            VORP_IP_LOG(Error, "- kvListen failed");
            closeUdpListenSocket();
            pauseFor(1000);
            postText(VorpTransportEvent::SocketError, "VORP Listen Connect failed, listen returned error for %s");
        } else if (acceptTcpSocket() == 0) {
            closeUdpListenSocket();
            becomeConnected(before);
            const sockaddr_in master = getMasterSockAddr();
            const std::string peer = dotted(master.sin_addr.s_addr);
            // The peer's address becomes the URL in use, with the port converted to host order.
            // The configured master is untouched, and useConfiguredMaster brings it back when a
            // URL mode runs.
            storeUrl(peer.c_str(), ntohs(master.sin_port));
            char text[200];
            std::snprintf(text, sizeof text, "Listen Connect Successful: Address = %s for %s", peer.c_str(), getName());
            postTextEvent(VorpTransportEvent::ListenConnect, text, 0);
        }
        if (!closeUdpListenSocket())
            postText(VorpTransportEvent::SocketClosure, "VORP Listen Connect, closed listen socket for %s");
    }
    postConnectEvent(before);
    return m_connectStatus == StatusConnected ? 0 : -1;
}

int VorpIpTransport::urlUDPConnect()
{
    uint32_t before = m_connectStatus;
    m_connectStatus = StatusNotConnected;
    useConfiguredMaster();
    uint32_t address = LookupMasterURL();
    if (openUdpSocket() == 0) {
        const std::string url = getMasterURL();
        // A name that LookupMasterURL could not resolve gets a second try now that the socket is
        // open. An empty URL is not looked up.
        if (!usable(address)) {
            VORP_IP_LOG(Info, "Converting Host name %s...", url.c_str());
            address = url.empty() ? 0 : kvHostResolve(url.c_str());
            if (usable(address))
                VORP_IP_LOG(Info, "Host %s converted to %s", url.c_str(), dotted(address).c_str());
            else
                VORP_IP_LOG(Error, "Unable to convert master %s to IP", url.c_str());
        }
        VORP_IP_LOG(Debug, "establishUDPConnection IP %08x", ntohl(address));
        if (usable(address)) {
            VorpExtendedAddress master {};
            master.type = VorpExtendedAddress::Ipv4Port;
            master.length = 6;
            std::memcpy(master.address, &address, 4);
            vorp::put16(master.address + 4, getMasterPort());
            setMasterAddress(master);
            // Repeated because the second lookup may have found an address that the first one
            // stored as unusable.
            setMasterSockAddr(address, getMasterPort());
            // No handshake takes place: an open socket and a usable address count as connected. A
            // master that never answers is noticed by the silence time-out in run.
            becomeConnected(before);
            postText(VorpTransportEvent::UrlUdpConnect, "URL UDP Connect: UDP Socket open for %s");
        }
    }
    postConnectEvent(before);
    return m_connectStatus == StatusConnected ? 0 : -1;
}

// Only opens the socket and sets the starting state of discovery. The panel is not connected yet;
// run reads the answers and calls checkRQT until a master binds it. So the result tells whether
// the socket is open, where the other modes report the connect status.
int VorpIpTransport::rqtConnect()
{
    uint32_t before = m_connectStatus;
    if (openUdpSocket() == 0) {
        setPhase(1);
        setState(getMasterAddress().type == 0 ? NoMaster : MasterKnown);
    } else {
        m_connectStatus = StatusNotConnected;
    }
    postConnectEvent(before);
    return m_udpSocket >= 0 ? 0 : -1;
}
