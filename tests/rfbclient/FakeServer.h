// A scripted RFB server on a loopback port for the failure cases no real
// server is made to show: it accepts one client, sends its script and then
// only reads what the client sends (kept for the test) until the test ends it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class FakeServer {
public:
    explicit FakeServer(std::vector<uint8_t> script)
        : m_script(std::move(script))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listen, 1) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~FakeServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    uint16_t port() const { return m_port; }
    bool accepted() const { return m_accepted; }
    std::vector<uint8_t> received()
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    // Bytes sent to the client after its script, from the test's thread.
    void send(const std::vector<uint8_t>& bytes)
    {
        std::lock_guard lock(m_mutex);
        m_later.insert(m_later.end(), bytes.begin(), bytes.end());
    }

private:
    // Every wait is a short poll that looks at the stop flag.
    void run()
    {
        int client = -1;
        while (!m_stop && client < 0) {
            pollfd wait { m_listen, POLLIN, 0 };
            if (::poll(&wait, 1, 20) > 0)
                client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (client < 0)
            return;
        m_accepted = true;
        if (!m_script.empty())
            (void)::send(client, m_script.data(), m_script.size(), MSG_NOSIGNAL);
        while (!m_stop) {
            {
                std::lock_guard lock(m_mutex);
                if (!m_later.empty())
                    (void)::send(client, m_later.data(), m_later.size(), MSG_NOSIGNAL);
                m_later.clear();
            }
            pollfd wait { client, POLLIN, 0 };
            if (::poll(&wait, 1, 20) > 0) {
                uint8_t chunk[256];
                const ssize_t got = ::read(client, chunk, sizeof chunk);
                if (got <= 0)
                    break;
                std::lock_guard lock(m_mutex);
                m_received.insert(m_received.end(), chunk, chunk + got);
            }
        }
        ::close(client);
    }

    std::vector<uint8_t> m_script;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_accepted { false };
    std::mutex m_mutex;
    std::vector<uint8_t> m_received;
    std::vector<uint8_t> m_later;
    std::thread m_thread;
};
