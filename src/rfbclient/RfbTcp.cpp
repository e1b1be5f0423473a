/*
 * Runs a remote-desktop connection on two threads: one connects, handshakes and sends the queued
 * messages, the other reads and parses what the server sends. Both share an error flag, the socket
 * number and a state each: 0 running, 1 asked to stop, 2 ended. A connection ends by setting the
 * error or a state and shutting the socket down, which gets a blocked thread out of its wait; the
 * descriptor itself is closed only after both threads are joined. Connecting again joins the old
 * threads first, then starts a new transmit thread, which starts the receive thread once the
 * handshake succeeded.
 */
#include "rfbclient/RfbTcp.h"

#include "base/Logger.h"
#include "kv/kvTimeScale.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbProto.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

RfbTcp::RfbTcp(RfbBuffer* owner, const GfString& host, unsigned port)
    : m_buffer(owner)
    , m_host(host)
    , m_port(port)
{
}

RfbTcp::~RfbTcp()
{
    // The threads run on this object's members, so they must have ended before the members are
    // destroyed.
    waitTxRx();
}

void RfbTcp::connectToServer()
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbTcp::connectToServer [%s]", m_host.c_str());
    std::lock_guard<std::mutex> threads(m_threadsMutex);
    joinThreads();
    // Set before the thread starts, because connectWithin and runTx take anything but 0 as a
    // request to stop. It comes after the join, or the last attempt's thread would lose its stop
    // request.
    m_txState = 0;
    m_txThread = NamedThread("RfbTcpTx", LogCat::Desktop, [this] { runTx(); });
    if (!m_txThread.started()) {
        // No runTx will run to report the end, so the state goes back to ended here; otherwise
        // running() would stay true.
        m_txState = 2;
        m_buffer->setState(RfbBuffer::c_stateHostFailed);
    }
}

void RfbTcp::dropConnectionToServer()
{
    // Asks for the end without joining: the threads finish on their own, and the next
    // connectToServer or the destructor collects them.
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbTcp::dropConnectionToServer [%s]", m_host.c_str());
    stopTx();
    closeSocket();
}

void RfbTcp::stopTx()
{
    int running = 0;
    // Only 0 becomes 1. A thread that has already ended keeps its 2, which running() relies on.
    m_txState.compare_exchange_strong(running, 1);
    // The waiting thread tests the state under this mutex. Taking it after the change means the
    // thread either sees the new state or is already waiting when the notification comes, so the
    // wake-up is not lost.
    std::lock_guard<std::mutex> lock(m_txMutex);
    m_txWake.notify_all();
}

// Both threads of the last attempt have ended once this returns; their socket
// is closed only now, so that no thread ever waits on a reused descriptor.
void RfbTcp::joinThreads()
{
    // The transmit thread is joined first because it is the one that assigns m_rxThread; after
    // that the member no longer changes.
    m_txThread.join();
    m_rxThread.join();
    std::lock_guard<std::mutex> lock(m_socketMutex);
    const int fd = m_socket.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

void RfbTcp::waitTxRx()
{
    std::lock_guard<std::mutex> threads(m_threadsMutex);
    // Stop, shut down, then join: the state ends a connect in progress or a wait on the queue, the
    // shutdown ends a blocking send or read, and only then can the joins return.
    stopTx();
    int running = 0;
    m_rxState.compare_exchange_strong(running, 1);
    closeSocket();
    joinThreads();
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbTcp::waitTxRx done [%s]", m_host.c_str());
}

void RfbTcp::runTx()
{
    ::signal(SIGPIPE, SIG_IGN);
    openServer();
    Logger::Instance()->Log(
        LogCat::Desktop, LogLevel::Diag, "RfbTcp::runTx server open s=%d s=%d ", m_socket.load(), int(m_error.load()));
    for (;;) {
        std::vector<uint8_t> message;
        {
            std::unique_lock<std::mutex> lock(m_txMutex);
            // Wakes for a stop, an error or a message. The first two are tested again below and
            // win over queued messages, which flushTx then discards.
            m_txWake.wait(lock, [this] { return m_txState != 0 || m_error || !m_txQueue.empty(); });
            if (m_txState != 0 || m_error || m_socket < 0)
                break;
            message = std::move(m_txQueue.front());
            m_txQueue.pop_front();
        }
        // Sent with the mutex released, so that queueSend does not wait behind a slow socket and
        // setError, which takes the same mutex, can be called from sendDirect.
        sendDirect(message.data(), static_cast<unsigned>(message.size()));
    }
    flushTx();
    // Changes nothing when the error is already set, so the host-failed state from openServer is
    // not replaced by the terminated one.
    setError(true);
    m_txState = 2;
    int running = 0;
    m_rxState.compare_exchange_strong(running, 1);
    // Shuts the socket down so that a receive thread blocked on it returns and sees its state.
    closeSocket();
}

void RfbTcp::openServer()
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbTcp::openServer [%s]", m_host.c_str());
    // While the error is set, queueSend drops what it gets and reads give zeros. It is cleared
    // once the socket is open, since the handshake needs both directions.
    m_error = true;
    const bool failed = openSocket() != 0;
    m_error = failed;
    if (failed) {
        m_buffer->setState(RfbBuffer::c_stateHostFailed);
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbTcp::openServer ERROR [%s] ", m_host.c_str());
        return;
    }
    const int result = m_buffer->proto()->openRfbConnection();
    m_error = result != 0;
    if (result != 0) {
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbTcp::openServer ERROR [%s] ", m_host.c_str());
        return;
    }
    // Set before the thread starts, as runRx leaves at once on any other value.
    m_rxState = 0;
    m_rxThread = NamedThread("RfbTcpRx", LogCat::Desktop, [this] { runRx(); });
    if (!m_rxThread.started()) {
        m_rxState = 2;
        m_error = true;
        m_buffer->setState(RfbBuffer::c_stateTerminated);
        return;
    }
    // The first request is for the whole picture; after it runRx asks for the changes, message by
    // message.
    m_buffer->proto()->requestFullUpdate();
    m_buffer->setState(RfbBuffer::c_stateConnected);
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbTcp::openServer CONNECTED [%s] ", m_host.c_str());
}

int RfbTcp::openSocket()
{
    // Messages and wake-ups left from the last connection must not reach the new one.
    flushTx();
    drainPipe();
    // The connect runs outside the socket mutex, so that a drop does not wait
    // for it; a drop that came meanwhile ends the attempt here.
    int fd = establishTCPConnection();
    std::lock_guard<std::mutex> lock(m_socketMutex);
    if (fd >= 0 && m_txState != 0) {
        ::close(fd);
        fd = -1;
    }
    m_socket = fd;
    m_reader.reset(fd, m_buffer->pipeRead(), m_buffer->pipeText());
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbTcp::openSocket [%s] s=%d", m_host.c_str(), fd);
    return fd < 0 ? 1 : 0;
}

// A wake-up written while no connection was open must not end the next one.
void RfbTcp::drainPipe()
{
    const int fd = m_buffer->pipeRead();
    if (fd < 0)
        return;
    pollfd wait { fd, POLLIN, 0 };
    char scrap[64];
    // The zero timeout makes poll a mere test, so read is not called on an empty pipe, where it
    // could block.
    while (::poll(&wait, 1, 0) > 0 && (wait.revents & POLLIN) != 0 && ::read(fd, scrap, sizeof scrap) > 0) { }
}

int RfbTcp::establishTCPConnection()
{
    Logger::Instance()->Log(
        LogCat::Desktop, LogLevel::Diag, "RfbTcp::establishTCPConnection [%s] p=%d", m_host.c_str(), int(m_port));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Error, "RfbTcp attempt failed socket=%d", fd);
        return -1;
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    in_addr_t ip = ::inet_addr(m_host.c_str());
    // inet_addr gives INADDR_NONE for text that is not a dotted address; such a host is looked up
    // by name, for IPv4 only.
    if (ip == 0 || ip == INADDR_NONE) {
        addrinfo hints {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        ip = INADDR_NONE;
        if (::getaddrinfo(m_host.c_str(), nullptr, &hints, &found) == 0 && found != nullptr)
            ip = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        if (found != nullptr)
            ::freeaddrinfo(found);
    }
    // The port is checked here because htons above got only its low 16 bits: 70000 would have
    // become 4464.
    if (ip == 0 || ip == INADDR_NONE || m_port == 0 || m_port > 65535) {
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Error, "RfbTcp attempt failed masterAddr Error");
        ::close(fd);
        return -1;
    }
    address.sin_addr.s_addr = ip;
    if (const int error = connectWithin(fd, address); error != 0) {
        Logger::Instance()->Log(
            LogCat::Desktop, LogLevel::Error, "RfbTcp attempt failed (errno=0x%X)", unsigned(error));
        ::close(fd);
        return -1;
    }
    // connectWithin leaves the socket non-blocking. sendDirect needs it blocking, because it
    // treats a full send buffer's EAGAIN as a lost connection.
    int blocking = 0;
    if (::ioctl(fd, FIONBIO, &blocking) != 0) {
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Error, "RfbTcp Error setting blocking");
        ::close(fd);
        return -1;
    }
    // Sends small messages such as pointer events at once instead of holding them back to be
    // merged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// The connect is bounded (the system's own limit is minutes for a host that
// does not answer) and watched in short slices, so that a drop or the
// destruction never waits long for a thread stuck in it.
int RfbTcp::connectWithin(int fd, const sockaddr_in& address)
{
    int nonBlocking = 1;
    if (::ioctl(fd, FIONBIO, &nonBlocking) != 0)
        return errno;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return errno;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kvScaledMs(c_connectMs));
    while (m_txState == 0) {
        // Rounded up: a truncated rest would end the wait before its limit.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return ETIMEDOUT;
        pollfd wait { fd, POLLOUT, 0 };
        // With 250 ms left the waits are 100, 100 and 50 ms, and the stop state is tested before
        // each.
        const int ready = ::poll(&wait, 1, int(std::min<long long>(left, 100)));
        if (ready < 0 && errno != EINTR)
            return errno;
        // A socket turns ready on failure as well as on success; SO_ERROR tells which, 0 meaning
        // connected.
        if (ready > 0) {
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                return errno;
            return error;
        }
    }
    return ECANCELED;
}

void RfbTcp::runRx()
{
    ::signal(SIGPIPE, SIG_IGN);
    RfbProto* proto = m_buffer->proto();
    while (m_rxState == 0 && m_socket >= 0 && !m_error) {
        uint8_t type = 0;
        readBytes(&type, 1);
        // A failed read leaves the type at 0, which must not be parsed as a message type.
        if (m_error)
            break;
        if (proto->parseRfbMessage(&type) != 0)
            break;
        // Each handled message asks for the next changes, which keeps updates flowing; while
        // paused the chain stops until resumeUpdates.
        if (m_updatesOn)
            proto->requestIncrementalUpdate();
        ++m_messagesRead;
    }
    setError(true);
    m_rxState = 2;
    // Wakes the transmit thread, which may be waiting on an empty queue and would otherwise never
    // leave.
    stopTx();
}

uint8_t* RfbTcp::readBytes(uint8_t* out, int n)
{
    readCounted(out, n);
    return out;
}

int RfbTcp::readCounted(uint8_t* out, int n)
{
    if (m_error) {
        std::memset(out, 0, size_t(n));
        return 0;
    }
    // A short read puts the whole connection into error, so both threads end and later reads
    // return zeros without touching the reader.
    const int got = m_reader.readCounted(out, n);
    if (got < n)
        setError(true);
    return got;
}

void RfbTcp::sendDirect(const void* data, unsigned len)
{
    const int fd = m_socket.load();
    if (m_error || fd < 0)
        return;
    const auto* p = static_cast<const uint8_t*>(data);
    unsigned done = 0;
    while (done < len) {
        // send may take only part of the data, so the loop goes on from what was sent. An
        // interrupted call is repeated; any other failure ends the connection.
        const ssize_t sent = ::send(fd, p + done, len - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0) {
            setError(true);
            return;
        }
        done += static_cast<unsigned>(sent);
    }
}

void RfbTcp::queueSend(const void* data, unsigned len)
{
    if (m_error)
        return;
    const auto* p = static_cast<const uint8_t*>(data);
    std::lock_guard<std::mutex> lock(m_txMutex);
    // The bytes are copied, so the caller may reuse its memory on return.
    m_txQueue.emplace_back(p, p + len);
    m_txWake.notify_all();
}

void RfbTcp::flushTx()
{
    std::lock_guard<std::mutex> lock(m_txMutex);
    m_txQueue.clear();
}

void RfbTcp::pollUpdate()
{
    if (m_updatesOn)
        m_buffer->proto()->requestUpdate(m_reader.idle());
}

void RfbTcp::resumeUpdates()
{
    // Only the change from paused to running sends a request; a second call in a row sends
    // nothing.
    if (!m_updatesOn.exchange(true))
        m_buffer->proto()->requestIncrementalUpdate();
}

void RfbTcp::pauseUpdates()
{
    m_updatesOn = false;
}

void RfbTcp::setError(bool error)
{
    // The exchange lets just one of several threads reporting the same failure carry on to set the
    // state and wake the sender. Callers must not hold m_txMutex, which is taken below.
    if (m_error.exchange(error) == error)
        return;
    if (error) {
        m_buffer->setState(RfbBuffer::c_stateTerminated);
        m_buffer->setAllDirty();
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbTcp::Server Error [%s]", m_host.c_str());
        std::lock_guard<std::mutex> lock(m_txMutex);
        m_txWake.notify_all();
    }
}

void RfbTcp::closeSocket()
{
    // The mutex keeps joinThreads from closing the descriptor between the load and the shutdown.
    // m_socket keeps its number, since the threads may still be using it.
    std::lock_guard<std::mutex> lock(m_socketMutex);
    const int fd = m_socket.load();
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "RfbTcp::socket closed %d [%s]", fd, m_host.c_str());
    }
}
