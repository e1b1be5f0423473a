#include "rfbserver/SrfbTcp.h"

#include "base/Logger.h"
#include "kv/kvTimeScale.h"
#include "rfbserver/SrfbProto.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

SrfbTcp::SrfbTcp(int socket, SrfbProto* proto, std::function<void()> onConnected, std::function<void()> onEnded)
    : m_socket(socket)
    , m_proto(proto)
    , m_onConnected(std::move(onConnected))
    , m_onEnded(std::move(onEnded))
{
    // Updates go out at once: with Nagle's algorithm each update would wait
    // for the viewer's delayed acknowledgement of the one before.
    const int on = 1;
    if (m_socket.valid())
        ::setsockopt(m_socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

SrfbTcp::~SrfbTcp()
{
    stopRx();
}

void SrfbTcp::startRx()
{
    m_runState = 0;
    m_thread = NamedThread("SrfbTcpRx", LogCat::Desktop, [this] { run(); });
    if (!m_thread.started())
        m_runState = 2;
}

// The descriptor stays open until the owner goes, so a send of the copier
// thread racing the stop never reaches a reused descriptor.
void SrfbTcp::stopRx()
{
    if (m_runState == 0)
        m_runState = 1;
    if (m_socket.valid() && !m_shut.exchange(true)) {
        ::shutdown(m_socket.get(), SHUT_RDWR);
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "SrfbTcp::closeSocket %d", m_socket.get());
    }
    if (m_thread.started()) {
        m_thread.join();
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "SrfbTcp::stopRx done");
    }
}

int SrfbTcp::connect()
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "SrfbTcp::connect");
    m_handshakeEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kvScaledMs(c_HandshakeMs));
    m_inHandshake = true;
    const bool ok = m_socket.valid() && m_proto != nullptr && m_proto->Connect() == 0;
    m_inHandshake = false;
    if (!ok) {
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Info, "Web Control connect FAILED!");
        setError(c_ErrorConnect);
        return 1;
    }
    if (m_onConnected)
        m_onConnected();
    return 0;
}

void SrfbTcp::run()
{
    pthread_setname_np(pthread_self(), "SrfbTcpRx");
    if (connect() == 0) {
        while (m_runState == 0 && !hasError()) {
            uint8_t type;
            readBytes(&type, 1);
            if (!hasError())
                m_proto->parseSrfbMessage(&type);
        }
    }
    setError(c_ErrorRxEnd);
    m_runState = 2;
    if (m_onEnded)
        m_onEnded();
}

uint8_t* SrfbTcp::readBytes(uint8_t* buf, int n)
{
    for (int i = 0; i < n; ++i) {
        if (m_rxPos >= m_rxCount && !hasError() && m_socket.valid()) {
            m_rxPos = 0;
            ssize_t got = -1;
            if (readable()) {
                do
                    got = ::read(m_socket.get(), m_rx, sizeof m_rx);
                while (got < 0 && errno == EINTR);
            }
            m_rxCount = got > 0 ? static_cast<int>(got) : 0;
            if (got < 1)
                setError(c_ErrorRead);
        }
        buf[i] = m_rxPos < m_rxCount ? m_rx[m_rxPos++] : 0;
    }
    return buf;
}

bool SrfbTcp::readable()
{
    if (!m_inHandshake)
        return true;
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(m_handshakeEnd - std::chrono::steady_clock::now());
    pollfd wait { m_socket.get(), POLLIN, 0 };
    int ready;
    do
        ready = ::poll(&wait, 1, static_cast<int>(std::max<long>(0, left.count())));
    while (ready < 0 && errno == EINTR);
    if (ready > 0)
        return true;
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Warn,
        "SrfbTcp::readBytes handshake not completed within %ld ms: client dropped", kvScaledMs(c_HandshakeMs));
    return false;
}

void SrfbTcp::sendBytes(const void* buf, uint32_t len)
{
    if (hasError() || !m_socket.valid() || m_shut)
        return;
    m_bytesSent += len;
    const auto* p = static_cast<const uint8_t*>(buf);
    if (m_stagingThread.load() == std::this_thread::get_id()) {
        if (m_stage.size() + len > c_StageBytes)
            sendStaged();
        if (len < c_StageBytes) {
            m_stage.insert(m_stage.end(), p, p + len);
            return;
        }
    }
    sendNow(p, len);
}

void SrfbTcp::sendStaged()
{
    if (!m_stage.empty() && !hasError() && !m_shut)
        sendNow(m_stage.data(), static_cast<uint32_t>(m_stage.size()));
    m_stage.clear();
}

void SrfbTcp::sendNow(const uint8_t* p, uint32_t len)
{
    uint32_t done = 0;
    while (done < len) {
        // MSG_NOSIGNAL: a client gone mid-send is an error, not a signal.
        const ssize_t sent = ::send(m_socket.get(), p + done, len - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0) {
            Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "SrfbTcp::sendBytes Error");
            setError(c_ErrorSend);
            return;
        }
        done += static_cast<uint32_t>(sent);
    }
}

void SrfbTcp::sendPieces(const iovec* pieces, int count)
{
    if (hasError() || !m_socket.valid() || m_shut || count <= 0)
        return;
    if (m_stagingThread.load() == std::this_thread::get_id())
        sendStaged();
    // A copy that partial sends may advance; the caller's pieces stay as given.
    std::vector<iovec> rest(pieces, pieces + count);
    for (const iovec& piece : rest)
        m_bytesSent += static_cast<uint32_t>(piece.iov_len);
    size_t first = 0;
    while (first < rest.size()) {
        msghdr message {};
        message.msg_iov = &rest[first];
        message.msg_iovlen = std::min<size_t>(rest.size() - first, IOV_MAX);
        const ssize_t sent = ::sendmsg(m_socket.get(), &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0) {
            Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "SrfbTcp::sendBytes Error");
            setError(c_ErrorSend);
            return;
        }
        auto left = static_cast<size_t>(sent);
        while (first < rest.size() && left >= rest[first].iov_len)
            left -= rest[first++].iov_len;
        if (left != 0) {
            rest[first].iov_base = static_cast<uint8_t*>(rest[first].iov_base) + left;
            rest[first].iov_len -= left;
        }
    }
}

void SrfbTcp::setError(int code)
{
    int expected = 0;
    if (m_error.compare_exchange_strong(expected, code))
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "SrfbTcp::setError %d", code);
}

// An update leaves as full segments and its tail at once, however many
// pieces the encoder writes it in; its small pieces leave a stage at a time.
void SrfbTcp::beginUpdate()
{
    const int on = 1;
    ::setsockopt(m_socket.get(), IPPROTO_TCP, TCP_CORK, &on, sizeof on);
    m_stage.reserve(c_StageBytes);
    m_stagingThread = std::this_thread::get_id();
}

void SrfbTcp::endUpdate()
{
    sendStaged();
    m_stagingThread = std::thread::id();
    const int off = 0;
    ::setsockopt(m_socket.get(), IPPROTO_TCP, TCP_CORK, &off, sizeof off);
}
