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

// The header line of the given name in a SIP text ("" when it has none).
inline std::string sipHeader(const std::string& m, const std::string& name)
{
    size_t at = m.find("\r\n" + name + ":");
    if (at == std::string::npos)
        return "";
    return m.substr(at + 2, m.find("\r\n", at + 2) - at - 2);
}

// The peer's response to a request: its Via, From, To (tagged "far" when
// untagged), Call-ID and CSeq, then the extra headers and an SDP body when
// one is given.
inline std::string sipAnswer(
    const std::string& req, const std::string& status, const std::string& extra, const std::string& sdp = "")
{
    std::string to = sipHeader(req, "To");
    if (to.find("tag=") == std::string::npos)
        to += ";tag=far";
    std::string s = "SIP/2.0 " + status + "\r\n" + sipHeader(req, "Via") + "\r\n" + sipHeader(req, "From") + "\r\n" + to
        + "\r\n" + sipHeader(req, "Call-ID") + "\r\n" + sipHeader(req, "CSeq") + "\r\n" + extra;
    if (sdp.empty())
        return s + "Content-Length: 0\r\n\r\n";
    return s + "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}
