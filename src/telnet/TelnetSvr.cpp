#include "telnet/TelnetSvr.h"

#include "base/Logger.h"
#include "kv/kvFd.h"
#include "telnet/TelnetHost.h"
#include "telnet/TelnetKeeper.h"
#include "telnet/TelnetSession.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const char* dotted(uint32_t address, char* buffer)
{
    in_addr in { htonl(address) };
    return inet_ntop(AF_INET, &in, buffer, INET_ADDRSTRLEN) ? buffer : "?";
}

} // namespace

TelnetSvr::TelnetSvr(TelnetKeeper* keeper)
    : m_keeper(keeper)
{
}

TelnetSvr::~TelnetSvr()
{
    Logger::Instance()->Print("TelnetSvr::~TelnetSvr()");
    stopThread();
    // A live session's thread reports its end through connectionLost, which
    // takes the table lock: delete outside it.
    TelnetSession* sessions[c_maxSessions] = {};
    {
        std::lock_guard<std::timed_mutex> lock(m_tableLock);
        for (int i = 0; i < c_maxSessions; ++i)
            sessions[i] = m_table[i].session.exchange(nullptr);
    }
    // Every session's thread ends before any part of its session goes; a
    // client may be connected, even in the middle of a command.
    for (TelnetSession* session : sessions)
        if (session)
            session->stopThread();
    while (m_broadcasting.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (TelnetSession* session : sessions)
        delete session;
    if (m_listen > 0)
        ::close(m_listen);
}

TelnetHost* TelnetSvr::host()
{
    return m_keeper ? m_keeper->host() : nullptr;
}

int TelnetSvr::getPort()
{
    return m_keeper ? m_keeper->getPort() : 0;
}

void TelnetSvr::setPort(int port)
{
    if (m_keeper)
        m_keeper->setPort(port);
}

void TelnetSvr::start()
{
    Logger* log = Logger::Instance();
    TelnetHost* h = host();
    if (!h || !h->telnetActive()) {
        log->Log(LogCat::Telnet, LogLevel::Info, "Telnet Server Disabled");
        return;
    }
    if (getPort() == 0) {
        log->Log(LogCat::Telnet, LogLevel::Info, "Telnet Server disabled");
        return;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log->Log(LogCat::Telnet, LogLevel::Fatal, "Error creating socket in TelnetSvr");
        m_stop = 1;
        return;
    }
    // Without a console passcode anyone who reaches the port could run the
    // protected commands, so the console then serves the panel itself only.
    bool loopbackOnly = h->securityProfile() != 0 || h->protectedPasscode().empty();
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(getPort()));
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int blocking = 0;
    if (::ioctl(fd, FIONBIO, &blocking) < 0) {
        log->Log(
            LogCat::Telnet, LogLevel::Fatal, "Error setting listening socket to non-blocking: %s", strerror(errno));
        ::close(fd);
        m_stop = 1;
        return;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        log->Log(LogCat::Telnet, LogLevel::Fatal, "Error binding socket: %s", strerror(errno));
        ::close(fd);
        m_stop = 1;
        return;
    }
    if (::listen(fd, 2) < 0) {
        log->Log(LogCat::Telnet, LogLevel::Fatal, "Error listening on socket: %s", strerror(errno));
        ::close(fd);
        m_stop = 1;
        return;
    }
    if (m_stop.load() != 0) {
        ::close(fd);
        return;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_boundPort = ntohs(address.sin_port);
    m_listen = fd;
    log->Log(LogCat::Telnet, LogLevel::Info, "Telnet Server open port=%d", m_boundPort);
    m_acceptThread = NamedThread("TelnetServer", LogCat::Telnet, [this] { acceptLoop(); });
    if (m_acceptThread.started())
        m_cleanupThread = NamedThread("TelnetCleanup", LogCat::Telnet, [this] { cleanupThread(); });
    if (!m_cleanupThread.started())
        m_stop = 1;
}

void TelnetSvr::acceptLoop()
{
    for (;;) {
        if (m_stop.load() != 0)
            break;
        if (m_listen == 0) {
            m_stop = 1;
            break;
        }
        sockaddr_in peer {};
        socklen_t length = sizeof peer;
        int fd = ::accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (fd < 0) {
            if (m_stop.load() != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            continue;
        }
        acceptConnection(fd, &peer);
    }
    m_stop.fetch_add(1);
}

void TelnetSvr::acceptConnection(int socket, const sockaddr_in* peer)
{
    Logger* log = Logger::Instance();
    int one = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    uint32_t address = ntohl(peer->sin_addr.s_addr);
    uint16_t port = ntohs(peer->sin_port);
    char text[INET_ADDRSTRLEN];
    log->Log(LogCat::Telnet, LogLevel::Diag, "Accepted Telnet connection:socket=%d addr=%s port=%d", socket,
        dotted(address, text), port);

    std::lock_guard<std::timed_mutex> lock(m_tableLock);
    int index = 0;
    while (index < c_maxSessions && (m_table[index].socket != 0 || m_table[index].session.load() != nullptr))
        ++index;
    if (index >= c_maxSessions) {
        log->Log(LogCat::Telnet, LogLevel::Fatal, "Too many connections attempted (limit=%d)", c_maxSessions);
        refuse(socket);
        return;
    }
    if (index >= m_slotsInUse)
        m_slotsInUse = index + 1;
    Entry& entry = m_table[index];
    entry.socket = socket;
    entry.address = address;
    entry.port = port;
    TelnetSession* session = m_keeper ? m_keeper->createSession(socket, index, address, this) : nullptr;
    if (!session) {
        entry.socket = 0;
        log->Log(LogCat::Telnet, LogLevel::Fatal, "Not enough memory to alloc TelnetSession");
        ::close(socket);
        return;
    }
    entry.session.store(session);
}

void TelnetSvr::refuse(int socket)
{
    TelnetHost* h = host();
    GfString name = h ? h->productName() : GfString();
    GfString version = h ? h->firmwareVersion() : GfString();
    GfString notice = h ? h->noticeText() : GfString();
    kvFdPrintf(socket, "Welcome to %s %s %s\r\n", name.c_str(), version.c_str(), notice.c_str());
    kvFdPrintf(socket, "Too many connections (Max=%d)\r\n", c_maxSessions);
    kvFdPrintf(socket, "Connection closed\r\n");
    ::close(socket);
}

void TelnetSvr::connectionLost(int index, int socket)
{
    if (socket != 0)
        ::close(socket);
    if (index < 0 || index >= c_maxSessions)
        return;
    Entry& entry = m_table[index];
    char text[INET_ADDRSTRLEN];
    Logger::Instance()->Log(LogCat::Telnet, LogLevel::Diag, "Closed Telnet connection:socket=%d addr=%s port=%d",
        entry.socket, dotted(entry.address, text), entry.port);
    std::unique_lock<std::timed_mutex> lock(m_tableLock, std::defer_lock);
    for (int attempt = 0; attempt < 10 && !lock.owns_lock(); ++attempt)
        lock.try_lock_for(std::chrono::milliseconds(1000));
    entry.port = 0;
    entry.address = 0;
    entry.socket = 0;
    if (lock.owns_lock())
        lock.unlock();
    m_wake.notify_all();
}

void TelnetSvr::deleteSession(Entry& entry)
{
    TelnetSession* session = entry.session.exchange(nullptr);
    if (!session)
        return;
    // The connection has ended; its thread may still be on its way out.
    session->stopThread();
    while (m_broadcasting.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    delete session;
}

void TelnetSvr::cleanupThread()
{
    std::printf("cleanupThread() PID is: %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    while (m_stop.load() == 0) {
        {
            std::lock_guard<std::timed_mutex> lock(m_tableLock);
            for (Entry& entry : m_table)
                if (entry.session.load() != nullptr && entry.socket == 0) {
                    Logger::Instance()->Print("TelnetSvr::cleanupThread(): cleanup TelnetSession...");
                    deleteSession(entry);
                }
        }
        // The stop is set under this lock: seen here, or its wake comes.
        std::unique_lock<std::mutex> wait(m_wakeLock);
        if (m_stop.load() == 0)
            m_wake.wait_for(wait, std::chrono::milliseconds(1000));
    }
    m_stop.fetch_add(1);
}

void TelnetSvr::stopThread()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        // A failed start may have stopped already, and a thread may have
        // counted its end since: that count stays.
        int running = 0;
        m_stop.compare_exchange_strong(running, 1);
    }
    // The accept that this wakes must find the stop set, or it sleeps a
    // second before it looks again.
    if (m_listen > 0)
        ::shutdown(m_listen, SHUT_RDWR);
    m_wake.notify_all();
    if (!m_acceptThread.started())
        return;
    // Each thread adds 1 to the stop as it leaves.
    const int ended = 2 + (m_cleanupThread.started() ? 1 : 0);
    const auto begin = std::chrono::steady_clock::now();
    long long reported = 0;
    while (m_stop.load() < ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const long long waited
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
        if (waited / 1000 > reported / 1000) {
            reported = waited;
            Logger::Instance()->Print(
                "%s has waited %dms for threads to exit", "void TelnetSvr::stopThread()", static_cast<int>(waited));
        }
    }
    m_acceptThread.join();
    m_cleanupThread.join();
}

void TelnetSvr::broadcastLine(const char* line)
{
    m_broadcasting.fetch_add(1);
    for (Entry& entry : m_table) {
        TelnetSession* session = entry.session.load();
        if (session && entry.socket > 0)
            session->printLine(line);
    }
    m_broadcasting.fetch_sub(1);
}

int TelnetSvr::sessionCount()
{
    std::lock_guard<std::timed_mutex> lock(m_tableLock);
    int count = 0;
    for (Entry& entry : m_table)
        count += entry.session.load() != nullptr;
    return count;
}
