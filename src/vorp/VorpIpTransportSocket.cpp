// The IP transport's sockets: opening, accepting, reading and writing.
#include "vorp/VorpIpTransport.h"

#include "kv/KvMutex.h"
#include "kv/kvHost.h"
#include "kv/net/kvNetSocket.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpIpTransportLog.h"
#include "vorp/VorpTransportListener.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string dotted(uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    kvInetNtoa(address, text);
    return text;
}

// A connected stream gives up on a master that takes no data for a while,
// and sends each message at once.
void tuneStream(int fd)
{
    timeval limit { VorpIpTransport::c_sendTimeoutMs / 1000, (VorpIpTransport::c_sendTimeoutMs % 1000) * 1000 };
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// The group is joined, and multicast sent, on the interface the socket is
// bound to, whatever the routes say.
bool multicastOn(int fd, const char* interfaceName)
{
    ip_mreqn request {};
    request.imr_ifindex = int(if_nametoindex(interfaceName));
    if (request.imr_ifindex == 0
        || ::inet_pton(AF_INET, VorpRQTTransport::c_multicastGroup, &request.imr_multiaddr) != 1)
        return false;
    const bool joined = ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0;
    return ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request) == 0 && joined;
}

sockaddr_in anyAddress(uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    return address;
}

} // namespace

bool VorpIpTransport::closeTcpSocket()
{
    KvMutexLocker lock(m_tcpMutex.get());
    const int fd = m_tcpSocket.exchange(-1);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool VorpIpTransport::closeUdpListenSocket()
{
    KvMutexLocker lock(m_udpMutex.get());
    const int fd = m_udpSocket.exchange(-1);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

int VorpIpTransport::openTcpSocket()
{
    const sockaddr_in master = getMasterSockAddr();
    const uint32_t address = master.sin_addr.s_addr;
    const std::string url = getMasterURL();
    const uint16_t port = ntohs(master.sin_port);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        VORP_IP_LOG(Error, "cannot create a stream socket: %s", std::strerror(errno));
        postText(VorpTransportEvent::SocketError, "VORP URL Connect failed, cannot connect to master for %s");
        return -1;
    }
    if (address == 0 || address == 0xFFFFFFFFu) {
        ::close(fd);
        postText(VorpTransportEvent::SocketClosure, "VORP URL Connect failed, cannot connect to master for %s");
        VORP_IP_LOG(Error, "Failed connection to %s:%d (0x%08X)", url.c_str(), port, ntohl(address));
        return -1;
    }
    const std::string interfaceName = wiredInterface();
    if (kvSocketBindToDevice(fd, interfaceName.c_str()) != 0) {
        VORP_IP_LOG(Error, "Failed to bind this transport(%p) to %s preferred interface", static_cast<void*>(this),
            interfaceName.c_str());
        postText(VorpTransportEvent::SocketError, "VORP TCP Connect failed, cannot set preferred interface for %s");
        ::close(fd);
        return -1;
    }
    VORP_IP_LOG(Info, "Attempting connection to %s:%d (0x%08X:%x)", url.c_str(), port, ntohl(address), port);
    // The attempt is bounded and ends early on stop or a link change; a
    // blocking connect could hold the thread for minutes.
    int error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&master), sizeof master) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            error = ETIMEDOUT;
            if (waitFor(fd, POLLOUT, c_connectWaitMs) == 1) {
                socklen_t size = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
            }
        }
    }
    if (error != 0) {
        VORP_IP_LOG(Info, "Connect attempt failed: %s", std::strerror(error));
        ::close(fd);
        postText(VorpTransportEvent::SocketClosure, "VORP URL Connect failed, cannot connect to master for %s");
        return -1;
    }
    if (kvSocketSetNonBlocking(fd, 0) != 0) {
        VORP_IP_LOG(Error, "Error setting outbound socket to blocking");
        postText(VorpTransportEvent::SocketError, "VORP TCP Connect failed, cannot set non-blocking state for %s");
        ::close(fd);
        return -1;
    }
    tuneStream(fd);
    VORP_IP_LOG(Info, "Master accepted connection.");
    KvMutexLocker lock(m_tcpMutex.get());
    m_tcpSocket = fd;
    return 0;
}

int VorpIpTransport::openListenSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        postText(VorpTransportEvent::SocketError, "VORP Listen Socket failed, cannot open socket for %s");
        return -1;
    }
    if (kvSocketSetNonBlocking(fd, 1) != 0) {
        postText(VorpTransportEvent::SocketError, "VORP Listen Connect failed, cannot set non-blocking state for %s");
        ::close(fd);
        return -1;
    }
    const std::string interfaceName = wiredInterface();
    VORP_IP_LOG(
        Info, "Binding this transport(%p) to %s preferred interface", static_cast<void*>(this), interfaceName.c_str());
    if (kvSocketBindToDevice(fd, interfaceName.c_str()) != 0) {
        char text[160];
        std::snprintf(text, sizeof text, "VORP Listen Socket failed, cannot bind %s to interface %s", getName(),
            interfaceName.c_str());
        postTextEvent(VorpTransportEvent::SocketError, text, 0);
        ::close(fd);
        return -1;
    }
    if (kvSocketSetReuseAddr(fd, 1) != 0) {
        VORP_IP_LOG(Error, "can't reuse addr");
        postText(VorpTransportEvent::SocketError, "VORP Listen Socket failed, cannot reuse address for %s");
    }
    const sockaddr_in any = anyAddress(c_vorpPort);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        VORP_IP_LOG(Error, "Unable to bind Listen socket: %s", std::strerror(errno));
        ::close(fd);
        pauseFor(1000);
        postText(VorpTransportEvent::SocketError, "VORP Listen Socket failed, cannot bind socket for %s");
        return -1;
    }
    KvMutexLocker lock(m_udpMutex.get());
    m_udpSocket = fd;
    return 0;
}

int VorpIpTransport::acceptTcpSocket()
{
    while (m_udpSocket >= 0 && m_tcpSocket < 0) {
        const int ready = waitFor(m_udpSocket, POLLIN, c_readWaitMs);
        if (ready < 0) {
            VORP_IP_LOG(Info, "leaving Listen mode");
            postText(VorpTransportEvent::SocketError, "VORP Listen Socket failed, accept failed for %s");
            return -1;
        }
        if (ready == 0)
            continue;
        sockaddr_in peer {};
        socklen_t size = sizeof peer;
        const int fd = ::accept4(m_udpSocket, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        tuneStream(fd);
        setMasterSockAddr(peer.sin_addr.s_addr, ntohs(peer.sin_port));
        KvMutexLocker lock(m_tcpMutex.get());
        m_tcpSocket = fd;
    }
    return m_tcpSocket >= 0 ? 0 : -1;
}

int VorpIpTransport::openUdpSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        VORP_IP_LOG(Error, "Error creating rx socket");
        return -1;
    }
    kvSocketSetReuseAddr(fd, 1);
    const std::string interfaceName = wiredInterface();
    VORP_IP_LOG(Debug, "Binding %s preferred interface", interfaceName.c_str());
    if (kvSocketBindToDevice(fd, interfaceName.c_str()) != 0) {
        VORP_IP_LOG(Error, "Failed to %s preferred interface", interfaceName.c_str());
        postText(VorpTransportEvent::SocketError, "VORP UDP Connect failed, cannot set preferred interface for %s");
        ::close(fd);
        return -1;
    }
    VORP_IP_LOG(Debug, "binding rx socket to IP %s:%i", "0.0.0.0", c_vorpPort);
    const sockaddr_in any = anyAddress(c_vorpPort);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        kvLogError(m_log, "VorpIpTransport(%s)::%s(%d) Unable to bind UDP listening socket: %s", getName(), __func__,
            __LINE__, std::strerror(errno));
        postText(VorpTransportEvent::SocketError, "VORP URL UDP Connect, socket bind failed for %s");
        ::close(fd);
        return -1;
    }
    kvSocketSetBroadcast(fd, 1);
    if (!multicastOn(fd, interfaceName.c_str()))
        VORP_IP_LOG(Warn, "cannot join %s on %s: %s", c_multicastGroup, interfaceName.c_str(), std::strerror(errno));
    VORP_IP_LOG(Debug, "bound rx socket to IP %s", "0.0.0.0");
    KvMutexLocker lock(m_udpMutex.get());
    m_udpSocket = fd;
    return 0;
}

bool VorpIpTransport::fromOtherMaster(const sockaddr_in& from)
{
    const VorpExtendedAddress master = getMasterAddress();
    static const uint8_t none[VorpExtendedAddress::c_maxLength] = {};
    if (master.length < 4 || std::memcmp(master.address, none, master.length) == 0)
        return false;
    return std::memcmp(master.address, &from.sin_addr.s_addr, 4) != 0;
}

int VorpIpTransport::getPacket(uint8_t* buffer, int size, long waitMs)
{
    const bool datagrams = datagramMode();
    const int fd = datagrams ? m_udpSocket.load() : m_tcpSocket.load();
    if (fd < 0) {
        if (datagrams)
            VORP_IP_LOG(Error, "- bad UDP socket %d", fd);
        else
            VORP_IP_LOG(Error, "- bad socket %d", fd);
        breakConnection();
        pauseFor(1000);
        return -1;
    }
    if (waitFor(fd, POLLIN, waitMs) != 1)
        return -1;
    if (datagrams) {
        sockaddr_in from {};
        socklen_t fromLength = sizeof from;
        const ssize_t n
            = ::recvfrom(fd, buffer, size_t(size), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR)
                m_disconnect = true;
            return -1;
        }
        if (fromOtherMaster(from)) {
            VORP_IP_LOG(Debug, "datagram from %s ignored", dotted(from.sin_addr.s_addr).c_str());
            return 0;
        }
        // A datagram holds whole frames: whatever a lost or cut one left in
        // the parser is no part of this one.
        resetParser();
        return int(n);
    }
    const ssize_t n = ::recv(fd, buffer, size_t(size), MSG_DONTWAIT);
    if (n == 0) {
        VORP_IP_LOG(Info, "master closed the connection");
        m_disconnect = true;
        return 0;
    }
    if (n < 0) {
        if (errno != EAGAIN && errno != EINTR)
            m_disconnect = true;
        return -1;
    }
    return int(n);
}

int VorpIpTransport::Transmit(uint8_t* frame, int length, VorpExtendedAddress* destination)
{
    if (!frame || length < 4 || length > c_frameSize + 1) {
        VORP_IP_LOG(Error, "Nothing to transmit");
        return -1;
    }
    uint8_t buffer[c_frameSize + 1 + c_prepHeadroom];
    std::memcpy(buffer, frame, size_t(length));
    const int size = prepMessage(buffer, length);
    if (size == 0) {
        VORP_IP_LOG(Error, "Nothing to transmit");
        return -1;
    }
    int result = -1;
    if (datagramMode()) {
        const VorpExtendedAddress to = destination ? *destination : getMasterAddress();
        sockaddr_in address {};
        address.sin_family = AF_INET;
        std::memcpy(&address.sin_addr.s_addr, to.address, 4);
        const bool withPort = (to.type == VorpExtendedAddress::Ipv4Port || to.type == VorpExtendedAddress::DiscoveryB)
            && to.length >= 6;
        address.sin_port = htons(withPort ? vorp::get16(to.address + 4) : c_vorpPort);
        if (address.sin_addr.s_addr == 0) {
            kvLogError(m_log, "\n\nWon't send to 0 address\n\n");
        } else {
            KvMutexLocker lock(m_udpMutex.get());
            const int fd = m_udpSocket;
            const ssize_t sent = fd < 0 ? -1
                                        : ::sendto(fd, buffer, size_t(size), MSG_NOSIGNAL,
                                            reinterpret_cast<const sockaddr*>(&address), sizeof address);
            if (sent != size) {
                VORP_IP_LOG(Error, "Error sending UDP packet (IP=%08X:%04d) socket:%d", ntohl(address.sin_addr.s_addr),
                    ntohs(address.sin_port), fd);
            } else {
                VORP_IP_LOG(Debug, "UDP packet sent:%i", size);
                result = size;
            }
        }
    } else {
        KvMutexLocker lock(m_tcpMutex.get());
        const int fd = m_tcpSocket;
        if (fd < 0) {
            VORP_IP_LOG(Error, "Bad m_socket. msg not sent ");
        } else {
            int sent = 0;
            while (sent < size) {
                const ssize_t n = ::send(fd, buffer + sent, size_t(size - sent), MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                sent += int(n);
            }
            if (sent != size) {
                m_disconnect = true;
                wake();
                kvLogError(m_log, "VorpIpTransport::Transmit failed.");
            } else {
                result = size;
            }
        }
    }
    postEvent(VorpTransportEvent::Statistics, VorpTransportEvent::FrameTransmitted, 0);
    return result;
}
