// A raw TCP client of the console for byte tests: sends bytes, and reads
// until an expected text has arrived or a deadline passes.
#pragma once

#include "support/ReadUntil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

class TelnetClient {
public:
    explicit TelnetClient(int port, const char* address = "127.0.0.1")
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in peer {};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address, &peer.sin_addr);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~TelnetClient() { close(); }
    TelnetClient(const TelnetClient&) = delete;
    TelnetClient& operator=(const TelnetClient&) = delete;

    bool connected() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    void send(const std::string& bytes) { [[maybe_unused]] ssize_t n = ::write(m_fd, bytes.data(), bytes.size()); }

    // Reads until the received text (since the last take) holds expected;
    // true when it did before the deadline.
    bool waitFor(const std::string& expected, int ms = 5000)
    {
        return readUntil(m_fd, m_received, expected, std::chrono::milliseconds(ms));
    }
    // True when the server closed the connection before the deadline.
    bool waitClosed(int ms = 5000) { return readUntilClosed(m_fd, m_received, std::chrono::milliseconds(ms)); }
    // Everything received so far; clears it.
    std::string take()
    {
        std::string text;
        text.swap(m_received);
        return text;
    }
    const std::string& received() const { return m_received; }

private:
    int m_fd = -1;
    std::string m_received;
};
