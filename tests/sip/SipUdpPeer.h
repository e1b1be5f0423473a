// A plain UDP socket on 127.0.0.1 as a scripted SIP peer: it sends texts to
// the stack and collects what the stack sends it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

class SipUdpPeer {
public:
    SipUdpPeer()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~SipUdpPeer() { ::close(m_fd); }
    SipUdpPeer(const SipUdpPeer&) = delete;
    SipUdpPeer& operator=(const SipUdpPeer&) = delete;

    uint16_t port() const { return m_port; }
    void sendTo(uint16_t port, const std::string& text) const
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(m_fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    std::vector<std::string> drain() const
    {
        std::vector<std::string> out;
        std::string buf(70000, '\0');
        for (ssize_t n; (n = ::recv(m_fd, buf.data(), buf.size(), MSG_DONTWAIT)) > 0;)
            out.push_back(buf.substr(0, (size_t)n));
        return out;
    }

private:
    int m_fd;
    uint16_t m_port;
};
