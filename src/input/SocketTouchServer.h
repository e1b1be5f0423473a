// The socket-touch stream: one TCP client at a time receives a line
// "Press,x,y", "Release,x,y" or "Move,x,y" for every touch and pointer event.
// A new connection replaces the old one; what a client sends is read and
// dropped. Any host may connect: the touch tools that read the stream run on
// machines of the installation, and nothing is written while the panel's own
// pages (its passcode entry among them) are up.
//
// Threads: the server thread accepts and drops; send runs on "EventLoop". The
// client descriptor is shared under m_clientMutex, which is held only around
// the descriptor's own system calls.
#pragma once

#include "base/NamedThread.h"
#include "kv/KvUniqueFd.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class SocketTouchServer {
public:
    SocketTouchServer();
    ~SocketTouchServer();
    SocketTouchServer(const SocketTouchServer&) = delete;
    SocketTouchServer& operator=(const SocketTouchServer&) = delete;

    // Listens on port; a running server on another port is stopped first, one
    // on the same port keeps listening. False when the socket cannot be made.
    bool start(uint16_t port);
    void stop();
    bool isRunning() const { return m_running.load(); }
    bool hasClient();
    uint16_t port() const { return m_port; }
    // Writes one line to the client; a failed write drops it.
    void send(const char* line);

private:
    void run();
    void dropClient(const char* why);

    KvUniqueFd m_listener;
    KvUniqueFd m_wake;
    std::mutex m_clientMutex;
    KvUniqueFd m_client;
    uint16_t m_port = 0;
    std::atomic<bool> m_running { false };
    NamedThread m_thread;
};
