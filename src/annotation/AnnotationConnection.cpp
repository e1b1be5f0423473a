/*
 * Callers and the timer thread share the link's state in a few atomics: socket 0 means none, a
 * socket without m_connected is still connecting, and lines go out only once both are set. Each
 * drawing call formats one line and hands it through sendLine to sendPacket, which first reads any
 * waiting answer, since that may close the link. closeConnection restarts the retry timer, so a
 * path that wants the link to stay quiet must stop the timer after calling it. The mutex keeps a
 * descriptor from being closed in the middle of a send.
 */
#include "annotation/AnnotationConnection.h"

#include "base/Logger.h"
#include "kv/KvMutex.h"
#include "kv/kvHost.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void print(const char* format, const char* text, int value = 0)
{
    Logger::Instance()->Print(format, text, value);
}

} // namespace

AnnotationConnection::AnnotationConnection(Owner* owner, TimerManager& timers)
    : TimerInterface(timers)
    , m_owner(owner)
    , m_socketMutex(makeKvMutex())
{
}

AnnotationConnection::~AnnotationConnection()
{
    // The timer thread must not tick into a half-destroyed link.
    timerStopAll();
    // 0 stands for "no socket" throughout the class, so descriptors are compared with 0 and not
    // with -1.
    const int fd = m_socket.exchange(0);
    if (fd != 0)
        ::close(fd);
}

// A live link to the same address is kept, so a view that gets the focus back before the idle
// limit goes on with the same socket and its settings are not sent again. Clearing m_rejected lets
// the timer open connections again.
void AnnotationConnection::connect(const GfString& host, unsigned port)
{
    if (m_connected.load() && host == m_host && port == m_port) {
        m_idleTicks = 0;
        m_enabled = true;
        m_rejected = false;
        return;
    }
    if (m_connected.load())
        closeConnection();
    m_host = host;
    m_penIsDown = false;
    m_port = port;
    openConnection();
    m_idleTicks = 0;
    m_enabled = true;
    m_rejected = false;
}

// Leaves the socket open: timerDone counts the idle ticks and closes it later. Until then
// sendPacket drops lines because m_enabled is false.
void AnnotationConnection::disable()
{
    m_penIsDown = false;
    m_rejected = false;
    m_enabled = false;
}

// Keeps the whole pen inside the drawing area announced by startAnnotation: with width 800 and pen
// width 4 the limit is 800 - 5, so x = 799 becomes 795 and x = -3 becomes 0.
int AnnotationConnection::clampX(int x) const
{
    return std::min(std::max(x, 0), m_width.load() - (static_cast<int>(m_penWidth.load()) + 1));
}

int AnnotationConnection::clampY(int y) const
{
    return std::min(std::max(y, 0), m_height.load() - (static_cast<int>(m_penWidth.load()) + 1));
}

void AnnotationConnection::startAnnotation(int width, int height)
{
    m_width = width;
    m_height = height;
    sendLine("StartAnno-" + std::to_string(width) + "," + std::to_string(height));
}

// After a rejection this touch only starts a new connect: the socket is not connected yet, so the
// call returns without a line and the moves that follow are dropped, as m_penIsDown stays false.
void AnnotationConnection::penDown(int x, int y)
{
    reconnectIfRejected();
    if (!m_connected.load())
        return;
    m_penIsDown = true;
    sendLine("Down-" + std::to_string(clampX(x)) + "," + std::to_string(clampY(y)));
}

void AnnotationConnection::penMove(int x, int y)
{
    if (!m_connected.load() || !m_penIsDown.load())
        return;
    sendLine("Move-" + std::to_string(clampX(x)) + "," + std::to_string(clampY(y)));
}

void AnnotationConnection::penUp(int, int)
{
    if (!m_connected.load())
        return;
    m_penIsDown = false;
    sendLine("Up-");
}

// Sends the code as four hex digits, so 'A' (65) becomes "SendText-0041". The mask keeps it to
// four digits, which fit the buffer.
void AnnotationConnection::sendText(unsigned character)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", character & 0xFFFF);
    sendLine(std::string("SendText-") + hex);
}

// The colour holds alpha, red, green and blue from the top byte down: 0xFF000000 with width 4 and
// style 0 gives "SetPen-0,0,0,255,4,0". The width is also kept here for clampX and clampY.
void AnnotationConnection::setPen(GfRgb colour, unsigned width, unsigned style)
{
    if (!m_connected.load())
        return;
    m_penWidth = width;
    // A marked colour (bit 0 of blue) is opaque.
    const unsigned alpha = (colour & 1u) != 0 ? 255 : (colour >> 24) & 0xFF;
    sendLine("SetPen-" + std::to_string((colour >> 16) & 0xFF) + "," + std::to_string((colour >> 8) & 0xFF) + ","
        + std::to_string(colour & 0xFF) + "," + std::to_string(alpha) + "," + std::to_string(width) + ","
        + std::to_string(style));
}

void AnnotationConnection::setMode(unsigned tool, unsigned sides)
{
    std::string line = "SetMode-" + std::to_string(tool);
    // Only tool 5 carries a side count, as in "SetMode-5,3"; the others send the bare number.
    if (tool == 5)
        line += "," + std::to_string(sides);
    sendLine(line);
}

void AnnotationConnection::setOpacity(unsigned value)
{
    sendLine("SetOpacity-" + std::to_string(std::min(value, 255u)));
}

void AnnotationConnection::setCanvas(unsigned canvas)
{
    sendLine("SetCanvas-" + std::to_string(canvas));
}

void AnnotationConnection::setFontSize(unsigned size)
{
    sendLine("SetFontSize-" + std::to_string(size));
}

void AnnotationConnection::sendLine(const std::string& text)
{
    if (m_connected.load())
        sendPacket(text + "\r\n");
}

// Expects a line that already ends in "\r\n", which the log leaves out.
void AnnotationConnection::sendPacket(const std::string& line)
{
    print("AnnotationConnection::sendPacket [%s]", line.size() > 2 ? line.substr(0, line.size() - 2).c_str() : "");
    checkResponse();
    bool failed = false;
    {
        KvMutexLocker lock(m_socketMutex.get());
        // Loaded after checkResponse and under the lock, because that call may have closed the
        // socket.
        const int fd = m_socket.load();
        if (fd != 0 && m_enabled.load()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
            // would end the process. The socket does not block, so a full buffer shows as an error
            // or a short count; both count as failure, since the host would be left with a partial
            // line.
            const ssize_t sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
            failed = sent < 0 || static_cast<size_t>(sent) < line.size();
        }
    }
    // The line is lost; the settings go again with the next connection.
    if (failed)
        closeConnection();
}

// Reads without waiting, so it can run before each send and on timer ticks. Of what arrives only
// the first character counts: '0' slows the timer from the connect poll to 5 s, '1' ends the link.
void AnnotationConnection::checkResponse()
{
    const int fd = m_socket.load();
    if (fd == 0)
        return;
    const ssize_t n = ::recv(fd, m_rxBuffer, c_rxSize, MSG_DONTWAIT);
    if (n > 0) {
        // The buffer is one byte longer than c_rxSize, so the terminator fits even after a full
        // read.
        m_rxBuffer[n] = '\0';
        m_rxCount = static_cast<unsigned>(n);
        print("AnnotationConnection::checkResponse [%s]", m_rxBuffer);
        if (m_rxBuffer[0] == '0')
            timerStart(c_retryMs, 0, c_timerId);
        else if (m_rxBuffer[0] == '1')
            annoReject();
        return;
    }
    if (n == 0) {
        print("AnnotationConnection::checkResponse EOF", "");
        closeConnection();
        return;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return;
    Logger::Instance()->Print("AnnotationConnection::checkResponse %d", errno);
    closeConnection();
}

void AnnotationConnection::annoReject()
{
    print("AnnotationConnection::annoReject [%s] p=%d", m_host.c_str(), static_cast<int>(m_port));
    m_rejected = true;
    closeConnection();
    // Must follow closeConnection, which has just started the retry timer.
    timerStop(c_timerId);
}

void AnnotationConnection::reconnectIfRejected()
{
    if (m_enabled.load() && !m_connected.load() && m_rejected.load())
        openConnection();
}

// Does nothing while a socket exists, so there is one at a time. An empty host or port 0 also
// returns, without starting a retry.
void AnnotationConnection::openConnection()
{
    print("AnnotationConnection::openConnection [%s] p=%d", m_host.c_str(), static_cast<int>(m_port));
    if (m_socket.load() != 0 || m_host.empty() || m_port == 0)
        return;
    const int fd = establishTCPConnection(m_host, m_port);
    if (fd != 0) {
        {
            KvMutexLocker lock(m_socketMutex.get());
            m_socket = fd;
            m_connectTicks = 0;
            m_connected = false;
        }
        timerStart(c_connectPollMs, 0, c_timerId);
    } else {
        timerStart(c_retryMs, 0, c_timerId);
    }
}

// Returns a non-blocking socket whose connect is under way, or 0 on failure; each failure after
// the socket is made closes it.
int AnnotationConnection::establishTCPConnection(const GfString& host, unsigned port)
{
    print("AnnotationConnection::establishTCPConnection [%s] p=%d", host.c_str(), static_cast<int>(port));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        print("AnnotationController [%s] attempt failed socket=%d", host.c_str(), fd);
        return 0;
    }
    // Tries the text as a numeric address first and resolves it as a name only when that gives 0
    // or all ones.
    uint32_t address = kvInetAddr(host.c_str());
    if (address == 0 || address == 0xFFFFFFFFu)
        address = kvHostResolve(host.c_str());
    if (address == 0 || address == 0xFFFFFFFFu) {
        print("AnnotationController [%s] Error masterAddr", host.c_str());
        ::close(fd);
        return 0;
    }
    int on = 1;
    // Set before connect, so that connect returns at once instead of holding up the caller.
    if (::ioctl(fd, FIONBIO, &on) != 0) {
        print("AnnotationController [%s] Error setting non-blocking", host.c_str());
        ::close(fd);
        return 0;
    }
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = address;
    // Completes in the background; the timer watches for it.
    (void)::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return fd;
}

// Safe to call without a socket: the exchange then yields 0 and only the counters and the retry
// timer are reset.
void AnnotationConnection::closeConnection()
{
    print("AnnotationConnection::closeConnection %s,%d", m_host.c_str(), static_cast<int>(m_port));
    {
        KvMutexLocker lock(m_socketMutex.get());
        const int fd = m_socket.exchange(0);
        if (fd != 0) {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
        m_connectTicks = 0;
        m_connected = false;
    }
    timerStart(c_retryMs, 0, c_timerId);
}

void AnnotationConnection::timerDone(int id)
{
    if (id != c_timerId)
        return;
    if (!m_enabled.load()) {
        // The limit counts ticks, so its length follows the running interval: 61 ticks last about
        // five minutes at 5 s.
        if (++m_idleTicks > c_idleTicks) {
            closeConnection();
            timerStop(c_timerId);
        }
        return;
    }
    const int fd = m_socket.load();
    if (fd != 0 && m_connected.load()) {
        checkResponse();
    } else if (fd != 0) {
        // A zero timeout keeps the timer thread from waiting. If the socket is still not writable
        // on the eleventh tick, the attempt is given up.
        pollfd watch { fd, POLLOUT, 0 };
        if (::poll(&watch, 1, 0) > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            // Writable with an error is a refused connect, not a link.
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
                m_connectTicks = 0;
                // Set before sendSettings, because sendLine drops lines while the link is not
                // connected.
                m_connected = true;
                if (m_owner != nullptr)
                    m_owner->sendSettings();
            } else {
                closeConnection();
            }
        } else if (++m_connectTicks > c_connectTicks) {
            closeConnection();
        }
    } else if (!m_rejected.load()) {
        openConnection();
    }
}
