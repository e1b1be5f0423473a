// A STUN server of the test's own (RFC 3489) on 127.0.0.1:3478, with its
// alternative address 127.0.0.2:3479: it plays a full cone NAT to the
// discovery (mapped 192.0.2.10:40000) and keeps every Binding Request from
// an RTP port unanswered until the test answers it, so a test decides when
// or whether a port mapping gets its answer. It runs on the test's thread:
// serve() reads what has arrived, between the stack's poll passes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ScriptedStunServer {
public:
    ScriptedStunServer()
        : m_primary(open("127.0.0.1", 3478))
        , m_alternative(open("127.0.0.2", 3479))
    {
    }
    ~ScriptedStunServer()
    {
        ::close(m_primary);
        ::close(m_alternative);
    }
    ScriptedStunServer(const ScriptedStunServer&) = delete;
    ScriptedStunServer& operator=(const ScriptedStunServer&) = delete;

    bool ok() const { return m_primary >= 0 && m_alternative >= 0; }

    // Answers the discovery's requests and keeps the RTP ports' requests.
    void serve()
    {
        for (int fd : { m_primary, m_alternative }) {
            uint8_t data[512];
            sockaddr_in peer {};
            socklen_t len = sizeof peer;
            for (ssize_t n;
                 (n = ::recvfrom(fd, data, sizeof data, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&peer), &len)) > 0;
                 len = sizeof peer) {
                if (n < 20 || data[0] != 0 || data[1] != 1)
                    continue;
                Request r { peer, std::string(reinterpret_cast<char*>(data + 4), 16) };
                uint8_t change = n >= 28 ? data[27] : 0;
                uint16_t port = ntohs(peer.sin_port);
                if (port >= 50000 && port <= 50002 && change == 0)
                    m_mappings.push_back(r);
                else if (change == 6) // test II: a full cone lets the other address through
                    answer(m_alternative, r, c_natPort);
                else if (change == 0)
                    answer(m_primary, r, c_natPort);
            }
        }
    }

    // The RTP ports' requests so far, retransmissions included.
    int mappingRequests() const { return (int)m_mappings.size(); }
    uint16_t mappedFrom() const { return m_mappings.empty() ? 0 : ntohs(m_mappings.back().peer.sin_port); }
    // Answers the last of them with the public port.
    void answerMapping(uint16_t publicPort)
    {
        if (!m_mappings.empty())
            answer(m_primary, m_mappings.back(), publicPort);
    }

    static constexpr uint16_t c_natPort = 40000;

private:
    struct Request {
        sockaddr_in peer;
        std::string tid;
    };

    static int open(const char* host, uint16_t port)
    {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, host, &a.sin_addr);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // MAPPED-ADDRESS 192.0.2.10 with the port, CHANGED-ADDRESS the
    // alternative address.
    static void answer(int fd, const Request& r, uint16_t mappedPort)
    {
        uint8_t m[44] = { 0x01, 0x01, 0, 24 };
        std::memcpy(m + 4, r.tid.data(), 16);
        const uint8_t mapped[12] = { 0, 1, 0, 8, 0, 1, (uint8_t)(mappedPort >> 8), (uint8_t)mappedPort, 192, 0, 2, 10 };
        const uint8_t changed[12] = { 0, 5, 0, 8, 0, 1, 3479 >> 8, 3479 & 0xFF, 127, 0, 0, 2 };
        std::memcpy(m + 20, mapped, 12);
        std::memcpy(m + 32, changed, 12);
        ::sendto(fd, m, sizeof m, 0, reinterpret_cast<const sockaddr*>(&r.peer), sizeof r.peer);
    }

    int m_primary;
    int m_alternative;
    std::vector<Request> m_mappings;
};
