// The socket side of a fetch request: a non-blocking connect (bound to the
// control link's interface where the platform asks for it), the buffered
// reads the protocol handlers use, the sends, and a close that any thread may
// call to cut a running exchange short.
#include "base/EventLogger.h"
#include "base/Logger.h"
#include "internet/TcpRequest.h"
#include "kv/kvHost.h"
#include "kv/kvTimeScale.h"
#include "kv/net/kvNetSocket.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uint32_t c_eventKind = 2;
// Ten checks of up to 20 nominal seconds each let one attempt wait at most 200 for a host that
// does not answer; a refusal or a stop ends it sooner.
constexpr int c_connectChecks = 10;
constexpr int c_connectCheckSeconds = 20;
// Two watchdog ticks beyond the watchdog's 30 s, so that a silent server is
// cut by the watchdog (status 4) rather than by the refill's own wait.
constexpr long c_refillWaitMs = 30000 + 2 * TcpRequest::c_watchdogMs;
// Counts for each wait in readBytesToBuffer, not for the whole call, so a large body may take far
// longer as long as no gap between two pieces reaches it.
constexpr long c_directWaitMs = 1500;

bool setNonBlocking(int fd)
{
    // F_SETFL replaces the whole set of status flags, so the present ones are read first and
    // O_NONBLOCK is added to them.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// poll for one event, at most ms; 1 ready, 0 time-out, -1 error.
int waitFor(int fd, short events, long ms)
{
    pollfd p { fd, events, 0 };
    int r;
    do {
        // poll takes an int, so a longer wait is capped at the largest one. A signal starts the
        // wait over with the full time.
        r = ::poll(&p, 1, static_cast<int>(std::min<long>(ms, 0x7FFFFFFF)));
    } while (r < 0 && errno == EINTR);
    return r;
}

} // namespace

// Makes one connect attempt and returns 0 with the descriptor in m_socket, or 1 with nothing left
// open. Until it succeeds the descriptor is known only here, where closeSocket cannot reach it, so
// a stop takes effect through m_stop, which the connect wait polls.
int TcpRequest::openSocket()
{
    Logger* log = Logger::Instance();
    if (m_stop.load())
        return 1;
    {
        // Bytes left over from the last connection would otherwise be read as the start of the new
        // reply.
        KvMutexLocker lock(m_mutex.get());
        m_rxCount = 0;
        m_rxPos = 0;
    }
    const int fd = establishTCPConnection(m_host, m_port);
    if (fd >= 0) {
        bool connected = false;
        // isConnected only ever sets this flag, so a refusal of an earlier attempt has to be
        // cleared here.
        m_refused = false;
        for (int check = 0; check < c_connectChecks && !connected; ++check) {
            connected = isConnected(fd, c_connectCheckSeconds);
            if (m_stop.load() || m_refused.load())
                break;
        }
        // A stop may arrive just as the connect succeeds; the attempt then takes the failure path,
        // which closes the descriptor.
        if (connected && !m_stop.load()) {
            log->Log(LogCat::Graphic, LogLevel::Diag, "TcpRequest::%s(%d): Non-Blocking Socket [%x]", "openSocket",
                __LINE__, fd);
            // The same lock order as in closeSocket, m_closeMutex before m_mutex; the reverse
            // order could deadlock with a closer. From the store on, other threads can shut this
            // connection down.
            KvMutexLocker close(m_closeMutex.get());
            KvMutexLocker lock(m_mutex.get());
            m_socket = fd;
            return 0;
        }
    }
    // Taken before the log calls, since they may change errno.
    const int error = errno;
    EventLogger::instance()->log(c_eventKind, "TcpRequest::openSocket() Failed to open socket (%s:%d). errno=[%d: %s]",
        m_host.c_str(), static_cast<int>(m_port), error, std::strerror(error));
    log->Log(LogCat::Graphic, LogLevel::Diag, "TcpRequest::openSocket() Failed to open socket (%s:%d). errno=[%d: %s]",
        m_host.c_str(), static_cast<int>(m_port), error, std::strerror(error));
    // This descriptor never got into m_socket, so closeSocket would not find it and it has to be
    // closed here.
    if (fd >= 0)
        ::close(fd);
    return 1;
}

// Returns a descriptor whose connect has been started but may still be under way, or -1 with the
// descriptor closed. The caller owns the result and must let isConnected tell how the connect
// ended.
int TcpRequest::establishTCPConnection(const GfString& host, uint32_t port)
{
    Logger* log = Logger::Instance();
    const GfString name = getName();
    PHAL* phal = PHALKeeper::getInstance()->phal();
    const char* interfaceName = phal ? phal->getCurrentInterface() : nullptr;
    const bool enforce = phal && phal->enforceInterfaceBinding();
    log->Log(LogCat::Graphic, LogLevel::Diag, "TcpRequest::establishTCPConnection host=[%s] port=[%d], interface=[%s]",
        host.c_str(), static_cast<int>(port), interfaceName ? interfaceName : "");
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log->Log(LogCat::Graphic, LogLevel::Warn,
            "TcpRequest::establishTCPConnection [%s] addr[%s] Error opening socket; p=%d, socket=[%d], try=[%d]",
            name.c_str(), host.c_str(), static_cast<int>(port), fd, 0);
        log->Log(LogCat::Graphic, LogLevel::Warn, "TcpRequest [%s] attempt failed socket=%d", name.c_str(), fd);
        return -1;
    }
    if (!interfaceName) {
        log->Log(
            LogCat::Graphic, LogLevel::Diag, "TcpRequest::establishTCPConnection No preferred interface to bind to...");
        if (!enforce)
            log->Log(LogCat::Graphic, LogLevel::Diag,
                "TcpRequest::establishTCPConnection Not binding to preferred interface due to PHAL policy");
    } else if (enforce) {
        // A bind that fails is logged and the connect still goes ahead, over the route the system
        // picks.
        if (kvSocketBindToDevice(fd, interfaceName) != 0)
            log->Log(LogCat::Graphic, LogLevel::Warn,
                "TcpRequest::establishTCPConnection Failed to bind socket [%d] to interface [%s]; errno=%d(%s)", fd,
                interfaceName, errno, std::strerror(errno));
        else
            log->Log(LogCat::Graphic, LogLevel::Diag,
                "TcpRequest::establishTCPConnection Successfully bound socket [%d] to interface [%s]!!!", fd,
                interfaceName);
    } else {
        log->Log(LogCat::Graphic, LogLevel::Diag,
            "TcpRequest::establishTCPConnection Not binding to preferred interface due to PHAL policy");
    }
    char normalised[128];
    LocalInfo::normalizeIpAddress(host.c_str(), normalised, sizeof normalised);
    // A numeric address is tried first, which spares the resolver. Both 0 and 0xFFFFFFFF count as
    // "no address", and the resolver then gets the host as given, not the normalised text.
    uint32_t address = kvInetAddr(normalised);
    if (address == 0 || address == 0xFFFFFFFFu)
        address = kvHostResolve(host.c_str());
    if (address == 0 || address == 0xFFFFFFFFu) {
        EventLogger::instance()->log(c_eventKind, "TcpRequest [%s] Error masterAddr", name.c_str());
        log->Log(LogCat::Graphic, LogLevel::Warn, "TcpRequest [%s] Error masterAddr", name.c_str());
        ::close(fd);
        return -1;
    }
    // This has to come before connect: on a blocking socket connect itself would wait, and m_stop
    // could not end that wait.
    if (!setNonBlocking(fd)) {
        const int error = errno;
        EventLogger::instance()->log(c_eventKind, "TcpRequest [%s] Error setting blocking, errno=[%d: %s]",
            name.c_str(), error, std::strerror(error));
        log->Log(LogCat::Graphic, LogLevel::Warn, "TcpRequest [%s] Error setting blocking, errno=[%d: %s]",
            name.c_str(), error, std::strerror(error));
        ::close(fd);
        return -1;
    }
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    // Stored without conversion, so both kvInetAddr and kvHostResolve have to deliver network byte
    // order; only the port goes through htons.
    peer.sin_addr.s_addr = address;
    // On a non-blocking socket EINPROGRESS is the normal answer: the handshake goes on and
    // isConnected waits for its end.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 && errno != EINPROGRESS
        && errno != EALREADY) {
        log->Log(LogCat::Graphic, LogLevel::Warn,
            "TcpRequest::establishTCPConnection connect FAILED!!! iSocket=[%d], errno=[0x%08x] <%s>", fd, errno,
            std::strerror(errno));
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// False has two meanings, which openSocket tells apart by m_refused: after a time-out the flag
// stays clear and the next check goes on waiting, after a connect error it is set and the attempt
// is over.
bool TcpRequest::isConnected(int fd, int seconds)
{
    Logger* log = Logger::Instance();
    // In short slices, so that a stop ends the wait.
    long left = kvScaledMs(seconds * 1000L);
    int ready = 0;
    // Unscaled, 20 s make 200 slices of 100 ms, so a stop is noticed after about 100 ms rather
    // than at the end of the wait.
    while (left > 0 && !m_stop.load()) {
        const long slice = std::min(left, 100L);
        ready = waitFor(fd, POLLOUT, slice);
        if (ready != 0)
            break;
        left -= slice;
    }
    // Covers a poll error, a time-out and a stop. In none of these is the socket's error read, so
    // it is still there for a later check.
    if (ready <= 0) {
        log->Log(
            LogCat::Graphic, LogLevel::Diag, "TcpRequest::isConnected select failed, flag = %d val = %d", ready, 0);
        return false;
    }
    // poll also wakes for a connect that failed, so only SO_ERROR tells success from failure.
    int error = 0;
    socklen_t size = sizeof error;
    const int flag = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    const bool connected = flag == 0 && error == 0;
    if (!connected) {
        log->Log(LogCat::Graphic, LogLevel::Diag, "TcpRequest::isConnected flag = %d val = %d", flag, error);
        errno = error;
    }
    log->Log(LogCat::Graphic, LogLevel::Diag, "TcpRequest::isConnected iSocket=%d iRet=%d iSelectResult=%d,", fd,
        connected ? 1 : 0, ready);
    // A connect that failed is final for this attempt: the socket's error is
    // read once, and a later check would find the socket "writable".
    if (!connected)
        m_refused = true;
    return connected;
}

// Blocks until n bytes are copied and returns fewer only when a refill brings nothing. With 200
// bytes buffered and n = 1500, it copies 200, then a refill of up to 1024, then the remaining 276
// from the next one.
int TcpRequest::read(uint8_t* buffer, int n)
{
    if (n < 1)
        return 0;
    int copied = 0;
    while (copied < n) {
        if (m_rxPos >= m_rxCount) {
            // A buffer still empty after the refill means the connection ended, failed or is
            // closed; without the second check the loop would spin.
            getMoreData();
            if (m_rxPos >= m_rxCount)
                break;
        }
        const int take = std::min(n - copied, m_rxCount - m_rxPos);
        std::memcpy(buffer + copied, m_rxBuffer + m_rxPos, static_cast<size_t>(take));
        m_rxPos += take;
        copied += take;
    }
    return copied;
}

// Refills an empty buffer, and only while the status is Ok: after a failure, reads that need new
// bytes end at once until the status is set back. m_mutex is held through the whole wait, which is
// why closeSocket shuts the socket down before asking for it.
void TcpRequest::getMoreData()
{
    if (m_rxPos < m_rxCount || m_status.load() != Ok)
        return;
    Logger* log = Logger::Instance();
    KvMutexLocker lock(m_mutex.get());
    const int fd = m_socket.load();
    if (fd < 0)
        return;
    // Stays -1 when poll fails or times out, so both cases end in the failure branch below without
    // a recv.
    ssize_t received = -1;
    const int ready = waitFor(fd, POLLIN, kvScaledMs(c_refillWaitMs));
    if (ready < 0) {
        log->Log(LogCat::Graphic, LogLevel::Diag, "TcpRequest::%s(%d): select error on Socket[%x] errno[%d](%s)",
            "getMoreData", __LINE__, fd, errno, std::strerror(errno));
    } else if (ready == 0) {
        log->Log(LogCat::Graphic, LogLevel::Diag,
            "TcpRequest::%s(%d): select Timeout occurred on Socket[%x] errno[%d](%s)", "getMoreData", __LINE__, fd,
            errno, std::strerror(errno));
    } else {
        do {
            received = ::recv(fd, m_rxBuffer, sizeof m_rxBuffer, 0);
        } while (received < 0 && errno == EINTR);
    }
    // A recv of 0 is the end of the stream, from the server or from our own shutdown. It leaves an
    // empty buffer and an unchanged status, so read returns a short count and no ReceiveFailed is
    // set.
    if (received >= 0) {
        m_rxCount = static_cast<int>(received);
        m_rxPos = 0;
        receivedData();
        if (received < static_cast<ssize_t>(sizeof m_rxBuffer))
            log->Log(LogCat::Graphic, LogLevel::Diag, "TcpRequest::%s(%d): Socket [%x] errno[%d](%s)", "getMoreData",
                __LINE__, fd, errno, std::strerror(errno));
        return;
    }
    m_rxCount = 0;
    m_rxPos = 0;
    m_status = ReceiveFailed;
    log->Log(LogCat::Graphic, LogLevel::Diag,
        "TcpRequest::getMoreData socket=[%d] read failed [%s], iRead=[%d], errno=%d(%s)", fd, getName().c_str(),
        static_cast<int>(received), errno, std::strerror(errno));
}

// For bulk data: after the buffered rest, bytes go straight into the caller's memory instead of
// through m_rxBuffer. Unlike read, it reports every short result as ReceiveFailed, also a plain
// end of the connection.
int TcpRequest::readBytesToBuffer(uint8_t* buffer, int n)
{
    Logger* log = Logger::Instance();
    int count = 0;
    bool failed = false;
    {
        KvMutexLocker lock(m_mutex.get());
        log->Log(LogCat::Graphic, LogLevel::Diag, "TcpRequest::%s(%d): bufferSize(%d),  Socket[%x]",
            "readBytesToBuffer", __LINE__, n, m_socket.load());
        // The buffered bytes arrived first and must be handed out first. With 300 of them and n =
        // 5000, the loop below fetches the other 4700.
        const int buffered = std::min(n, m_rxCount - m_rxPos);
        if (buffered > 0) {
            std::memcpy(buffer, m_rxBuffer + m_rxPos, static_cast<size_t>(buffered));
            m_rxPos += buffered;
            count = buffered;
        }
        int direct = 0;
        // m_socket changes only under m_mutex, which is held here, so the descriptor stays open
        // throughout the loop. A shutdown by closeSocket shows up as a recv of 0.
        while (count + direct < n && m_socket.load() >= 0) {
            const int fd = m_socket.load();
            const int ready = waitFor(fd, POLLIN, kvScaledMs(c_directWaitMs));
            if (ready <= 0) {
                log->Log(LogCat::Graphic, LogLevel::Error,
                    ready < 0 ? "TcpRequest::%s(%d): select error on Socket[%x] errno[%d](%s)"
                              : "TcpRequest::%s(%d): select Timeout occurred on Socket[%x] errno[%d](%s)",
                    "readBytesToBuffer", __LINE__, fd, errno, std::strerror(errno));
                failed = true;
                break;
            }
            ssize_t r;
            do {
                r = ::recv(fd, buffer + count + direct, static_cast<size_t>(n - count - direct), 0);
            } while (r < 0 && errno == EINTR);
            if (r < 0) {
                log->Log(LogCat::Graphic, LogLevel::Error,
                    "TcpRequest::readBytesToBuffer READ ERROR; read [%d] of [%d] (requested=%d), errno=[0x%08x:%s]",
                    direct, n - count, n, static_cast<unsigned>(errno), std::strerror(errno));
                failed = true;
                break;
            }
            if (r == 0) {
                log->Log(LogCat::Graphic, LogLevel::Error,
                    "TcpRequest::readBytesToBuffer READ ZERO BYTES; read [%d] of [%d] (requested=%d)", direct,
                    n - count, n);
                break;
            }
            direct += static_cast<int>(r);
            log->Log(LogCat::Graphic, LogLevel::Diag, "TcpRequest::%s(%d): recv bytesRead(%d)", "readBytesToBuffer",
                __LINE__, static_cast<int>(r));
        }
        // After a time-out or an error the direct bytes are not counted: with 300 buffered and
        // 1000 of 4700 received, the result is 300, although the caller's buffer was written
        // beyond that. An end of the connection does count them.
        if (!failed) {
            receivedData();
            count += direct;
        }
    }
    if (count != n) {
        m_status = ReceiveFailed;
        log->Log(LogCat::Graphic, LogLevel::Error,
            "TcpRequest::readBytesToBuffer socket=[%d] read failed [%s], requested=[%d], iRead=[%d], errno=%d(%s)",
            m_socket.load(), getName().c_str(), n, count, errno, std::strerror(errno));
    }
    return count;
}

// Sends in one call and reports through the status alone; without a socket it returns and leaves
// the status as it was.
void TcpRequest::sendBytes(const uint8_t* buffer, int length)
{
    KvMutexLocker lock(m_mutex.get());
    const int fd = m_socket.load();
    if (fd < 0)
        return;
    // MSG_NOSIGNAL turns a write to a connection the server has closed into an error; otherwise
    // SIGPIPE would by default end the process. The non-blocking socket may take only part of the
    // bytes, and as no rest is sent later, that is a failure too.
    const ssize_t sent = ::send(fd, buffer, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (sent != length)
        m_status = SendFailed;
}

// Takes m_mutex, so it can wait as long as a running refill does.
GfString TcpRequest::peerAddress()
{
    KvMutexLocker lock(m_mutex.get());
    sockaddr_in peer {};
    socklen_t size = sizeof peer;
    const int fd = m_socket.load();
    if (fd < 0 || ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sin_family != AF_INET)
        return GfString();
    char text[16] = {};
    kvInetNtoa(peer.sin_addr.s_addr, text);
    return GfString(text);
}

void TcpRequest::closeSocket()
{
    KvMutexLocker close(m_closeMutex.get());
    // A second closer waits for m_closeMutex, then finds -1 here and has nothing left to do.
    const int fd = m_socket.load();
    if (fd < 0)
        return;
    // Without m_mutex first: a reader waiting under it returns at once.
    ::shutdown(fd, SHUT_RDWR);
    // Waits until the woken reader has left its poll or recv. Closing earlier would free the
    // number for another descriptor while the reader still uses it.
    KvMutexLocker lock(m_mutex.get());
    const GfString name = getName();
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag,
        "TcpRequest::closeSocket %d [%s], m_done=%d, m_stop=%d, m_retryMotion=%d", fd, name.c_str(),
        m_done.load() ? 1 : 0, m_stop.load() ? 1 : 0, m_retryMotion.load() ? 1 : 0);
    // Only a connection that ended badly goes to the event log, so that
    // refreshing images do not push everything else out of its 150 entries.
    if (m_status.load() != Ok)
        EventLogger::instance()->log(c_eventKind, "TcpRequest::closeSocket %d [%s]", fd, name.c_str());
    ::close(fd);
    // Cleared before m_mutex is released, so the next send or refill sees that there is no
    // connection.
    m_socket = -1;
}
