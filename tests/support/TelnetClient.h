// A raw TCP client of the console for byte tests: sends bytes, and reads
// until an expected text has arrived or a deadline passes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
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
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (m_received.find(expected) == std::string::npos) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0 || !readSome(left))
                return m_received.find(expected) != std::string::npos;
        }
        return true;
    }
    // True when the server closed the connection before the deadline.
    bool waitClosed(int ms = 5000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0)
                return false;
            if (!readSome(left))
                return m_closed;
        }
    }
    // Everything received so far; clears it.
    std::string take()
    {
        std::string text;
        text.swap(m_received);
        return text;
    }
    const std::string& received() const { return m_received; }

private:
    bool readSome(int ms)
    {
        pollfd fd { m_fd, POLLIN, 0 };
        if (::poll(&fd, 1, ms) <= 0)
            return false;
        char buffer[4096];
        ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {
            m_closed = true;
            return false;
        }
        m_received.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int m_fd = -1;
    bool m_closed = false;
    std::string m_received;
};
