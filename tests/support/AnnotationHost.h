// A listening socket on loopback that plays the annotation host: it takes
// the panel's connection, answers with one character, and hands out the
// lines it received.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class Host {
public:
    Host()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof at);
        ::listen(m_listener, 4);
        socklen_t length = sizeof at;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &length);
        m_port = ntohs(at.sin_port);
    }
    ~Host()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        ::close(m_listener);
    }
    unsigned port() const { return m_port; }
    bool accept(int ms = 5000)
    {
        pollfd p { m_listener, POLLIN, 0 };
        if (::poll(&p, 1, ms) <= 0)
            return false;
        if (m_peer >= 0)
            ::close(m_peer);
        m_peer = ::accept(m_listener, nullptr, nullptr);
        return m_peer >= 0;
    }
    void reply(const char* text) { (void)::send(m_peer, text, std::strlen(text), MSG_NOSIGNAL); }
    // True once the panel's end has acknowledged all that was sent: it waits
    // in the panel's receive queue.
    bool delivered(int ms = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int unacknowledged = 0;
            if (::ioctl(m_peer, SIOCOUTQ, &unacknowledged) != 0)
                return false;
            if (unacknowledged == 0)
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The lines received so far, without their "\r\n".
    std::vector<std::string> lines(int ms = 300)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p { m_peer, POLLIN, 0 };
            if (::poll(&p, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t n = ::recv(m_peer, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                m_text.append(buffer, size_t(n));
            }
        }
        std::vector<std::string> out;
        for (std::string::size_type at; (at = m_text.find("\r\n")) != std::string::npos; m_text.erase(0, at + 2))
            out.push_back(m_text.substr(0, at));
        return out;
    }
    // Lines until one equals want, gathered into seen; false at the deadline.
    bool receive(const std::string& want, int ms, std::vector<std::string>& seen)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            for (const std::string& line : lines(200))
                seen.push_back(line);
            for (const std::string& line : seen)
                if (line == want)
                    return true;
        }
        return false;
    }
    // True when the panel closed its end.
    bool closedByPanel(int ms = 2000)
    {
        pollfd p { m_peer, POLLIN, 0 };
        char c;
        return ::poll(&p, 1, ms) > 0 && ::recv(m_peer, &c, 1, MSG_PEEK) == 0;
    }

private:
    int m_listener = -1;
    int m_peer = -1;
    unsigned m_port = 0;
    std::string m_text;
};
