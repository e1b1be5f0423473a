#include "input/SocketTouchServer.h"

#include "base/Logger.h"
#include "kv/net/kvNetSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

SocketTouchServer::SocketTouchServer() = default;

SocketTouchServer::~SocketTouchServer()
{
    stop();
}

bool SocketTouchServer::start(uint16_t port)
{
    Logger* log = Logger::Instance();
    if (isRunning() && port == m_port)
        return true;
    stop();
    m_port = port;
    KvUniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.valid()) {
        log->Log(LogCat::Input, LogLevel::Fatal, "Error creating listening TCP socket for port %d", port);
        return false;
    }
    kvSocketSetReuseAddr(listener.get(), 1);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        log->Log(LogCat::Input, LogLevel::Fatal, "Error binding listening TCP socket for port %d", port);
        return false;
    }
    if (::listen(listener.get(), 1) != 0) {
        log->Log(LogCat::Input, LogLevel::Fatal, "Error listening on TCP socket: %s", std::strerror(errno));
        return false;
    }
    m_listener = std::move(listener);
    m_wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    m_thread = NamedThread("SocketTouch", LogCat::Input, [this] { run(); });
    if (!m_thread.started()) {
        log->Log(LogCat::Input, LogLevel::Fatal, "SocketTouchServer::start: Could not start the thread");
        m_listener.reset();
        return false;
    }
    m_running = true;
    return true;
}

// The thread is woken and joined rather than left to fail on a descriptor
// closed under it: the number could already belong to another file.
void SocketTouchServer::stop()
{
    if (m_running.exchange(false)) {
        uint64_t one = 1;
        if (::write(m_wake.get(), &one, sizeof one) < 0)
            Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "SocketTouchServer::stop: %s", std::strerror(errno));
        m_thread.join();
    }
    {
        std::lock_guard<std::mutex> lock(m_clientMutex);
        if (m_client.valid())
            ::shutdown(m_client.get(), SHUT_RDWR);
        m_client.reset();
    }
    m_listener.reset();
    m_wake.reset();
}

bool SocketTouchServer::hasClient()
{
    std::lock_guard<std::mutex> lock(m_clientMutex);
    return m_client.valid();
}

void SocketTouchServer::send(const char* line)
{
    std::lock_guard<std::mutex> lock(m_clientMutex);
    if (m_client.valid())
        ::send(m_client.get(), line, std::strlen(line), MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool SocketTouchServer::allowed(const sockaddr_in& peer) const
{
    if ((ntohl(peer.sin_addr.s_addr) >> 24) == 127)
        return true;
    std::optional<in_addr_t> master = m_master ? m_master() : std::nullopt;
    return master && *master == peer.sin_addr.s_addr;
}

void SocketTouchServer::dropClient(const char* why)
{
    std::lock_guard<std::mutex> lock(m_clientMutex);
    if (m_client.valid())
        ::shutdown(m_client.get(), SHUT_RDWR);
    m_client.reset();
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "%s", why);
}

void SocketTouchServer::run()
{
    Logger* log = Logger::Instance();
    int client = -1; // this thread's view; changed only here and by stop after the join
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_clientMutex);
            client = m_client.get();
        }
        pollfd fds[3] = { { m_wake.get(), POLLIN, 0 }, { m_listener.get(), POLLIN, 0 }, { client, POLLIN, 0 } };
        int n = ::poll(fds, client >= 0 ? 3 : 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || fds[0].revents)
            break;
        if (client >= 0 && fds[2].revents) {
            char discard[20];
            ssize_t got = ::read(client, discard, sizeof discard);
            if (got <= 0)
                dropClient("SKT client disconnected");
        }
        if (fds[1].revents & POLLIN) {
            sockaddr_in peer {};
            socklen_t length = sizeof peer;
            KvUniqueFd accepted(::accept4(m_listener.get(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC));
            if (!accepted.valid())
                continue;
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
            if (!allowed(peer)) {
                log->Log(LogCat::Input, LogLevel::Warn,
                    "SocketTouchServer::run: Refused SocketTouch connection from %s", text);
                continue;
            }
            if (hasClient())
                dropClient("Closing previous connection");
            log->Log(LogCat::Input, LogLevel::Diag, "Accepted SocketTouch connection:socket=%d addr=%s port=%d",
                accepted.get(), text, ntohs(peer.sin_port));
            std::lock_guard<std::mutex> lock(m_clientMutex);
            m_client = std::move(accepted);
        }
    }
    log->Log(LogCat::Input, LogLevel::Diag, "InputManager::runSocketTouch() Thread exit");
}
