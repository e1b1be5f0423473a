// A plain UDP end of an RTP call for the tests: binds an address on
// loopback, receives packets with a deadline and parses their RTP header,
// and sends packets built by hand (so the wire format is checked against
// RFC 3550 and not against the code under test).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The fields of one received packet in host byte order. payloadType and tos start at -1, which no
// packet can give, as they are 7 and 8 bits wide on the wire.
struct RtpTestPacket {
    int version = 0;
    bool marker = false;
    int payloadType = -1;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    std::vector<uint8_t> payload;
    // Comes from the IP header by way of the kernel, not from the RTP bytes; it stays -1 when no
    // TOS was delivered.
    int tos = -1;
};

// One socket serves both directions, so packets sent from here carry port() as their source. The
// object owns the descriptor and closes it, hence no copies.
class RtpTestPeer {
public:
    // Port 0 lets the kernel choose. A failed bind is not thrown but leaves port() at 0, which
    // freeRtpPort() relies on.
    explicit RtpTestPeer(const std::string& address, uint16_t port = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Asks the kernel to attach the TOS byte of each datagram as a control message, which
        // receive() picks up.
        const int on = 1;
        ::setsockopt(m_fd, IPPROTO_IP, IP_RECVTOS, &on, sizeof on);
        sockaddr_in self {};
        self.sin_family = AF_INET;
        self.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &self.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&self), sizeof self) == 0) {
            socklen_t size = sizeof self;
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&self), &size);
            m_port = ntohs(self.sin_port);
        }
    }
    ~RtpTestPeer() { ::close(m_fd); }
    RtpTestPeer(const RtpTestPeer&) = delete;
    RtpTestPeer& operator=(const RtpTestPeer&) = delete;

    uint16_t port() const { return m_port; }
    int fd() const { return m_fd; }

    // Waits up to timeoutMs for one datagram. A timeout, a socket error and a datagram shorter
    // than the fixed 12-byte RTP header all give the same empty result.
    std::optional<RtpTestPacket> receive(int timeoutMs)
    {
        pollfd wait { m_fd, POLLIN, 0 };
        if (::poll(&wait, 1, timeoutMs) != 1)
            return std::nullopt;
        uint8_t buffer[2048];
        char control[64];
        iovec io { buffer, sizeof buffer };
        msghdr message {};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(m_fd, &message, 0);
        if (got < 12)
            return std::nullopt;
        RtpTestPacket packet;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TOS)
                packet.tos = *reinterpret_cast<uint8_t*>(CMSG_DATA(c));
        // The version is the top two bits: 0x80 >> 6 = 2. In the second byte the marker shares
        // space with the type, so 0xE0 reads as marker set and type 96.
        packet.version = buffer[0] >> 6;
        packet.marker = (buffer[1] & 0x80) != 0;
        packet.payloadType = buffer[1] & 0x7F;
        packet.sequence = static_cast<uint16_t>((buffer[2] << 8) | buffer[3]);
        packet.timestamp
            = (uint32_t(buffer[4]) << 24) | (uint32_t(buffer[5]) << 16) | (uint32_t(buffer[6]) << 8) | buffer[7];
        packet.ssrc
            = (uint32_t(buffer[8]) << 24) | (uint32_t(buffer[9]) << 16) | (uint32_t(buffer[10]) << 8) | buffer[11];
        // The low four bits count the 4-byte CSRC entries after the fixed part: a first byte of
        // 0x82 puts the payload at 12 + 4 * 2 = 20.
        const int header = 12 + 4 * (buffer[0] & 0x0F);
        packet.payload.assign(buffer + header, buffer + got);
        return packet;
    }

    // The next packet of the given payload type, skipping others (RTCP on
    // the same port never comes: it goes to port + 1).
    std::optional<RtpTestPacket> receiveType(int payloadType, int timeoutMs)
    {
        // The timeout applies to each packet afresh, so a steady flow of other types can hold the
        // call for far longer than timeoutMs; 200 packets is the limit.
        for (int i = 0; i < 200; ++i) {
            auto packet = receive(timeoutMs);
            if (!packet || packet->payloadType == payloadType)
                return packet;
        }
        return std::nullopt;
    }

    bool send(const std::string& address, uint16_t port, int payloadType, uint16_t sequence, uint32_t timestamp,
        uint32_t ssrc, const std::vector<uint8_t>& payload)
    {
        // 0x80 is version 2 with no padding, extension or CSRC entries. The mask keeps the marker
        // bit clear, so this peer never sends a marked packet. Multi-byte fields go high byte
        // first: sequence 0x1234 becomes 0x12, 0x34.
        std::vector<uint8_t> bytes = { 0x80, static_cast<uint8_t>(payloadType & 0x7F),
            static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence), static_cast<uint8_t>(timestamp >> 24),
            static_cast<uint8_t>(timestamp >> 16), static_cast<uint8_t>(timestamp >> 8),
            static_cast<uint8_t>(timestamp), static_cast<uint8_t>(ssrc >> 24), static_cast<uint8_t>(ssrc >> 16),
            static_cast<uint8_t>(ssrc >> 8), static_cast<uint8_t>(ssrc) };
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
        return ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to)
            == static_cast<ssize_t>(bytes.size());
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// A local RTP port on 127.0.0.1 whose RTCP port (+1) is free as well; 0 when
// none was found.
inline uint16_t freeRtpPort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Stays bound while the next port is tried, so both are held at the same moment. Both are
        // released on return, so the caller has to bind them itself.
        RtpTestPeer probe("127.0.0.1");
        const uint16_t port = probe.port();
        // RTP takes the even port of a pair; an odd pick is dropped and the kernel asked again.
        if (port % 2 != 0 || port == 65534)
            continue;
        RtpTestPeer next("127.0.0.1", static_cast<uint16_t>(port + 1));
        if (next.port() != 0)
            return port;
    }
    return 0;
}
