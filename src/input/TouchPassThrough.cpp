#include "input/TouchPassThrough.h"

#include "base/Logger.h"
#include "input/InputHandler.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace {

// A line without modem control answers the query with "not a tty" or
// "invalid": it can signal nothing.
bool noModemLines(int error)
{
    return error == ENOTTY || error == EINVAL;
}

} // namespace

TouchPassThrough::TouchPassThrough(InputHandler& io)
    : m_io(io)
{
}

TouchPassThrough::~TouchPassThrough()
{
    detach();
}

bool TouchPassThrough::attach(const char* path, uint32_t flagsA, uint32_t flagsB, int touchFd, Hooks hooks)
{
    Logger* log = Logger::Instance();
    log->Log(LogCat::Input, LogLevel::Diag, "CalibratedTouchHandler::attachPassThrough %s", path);
    if (attached() || touchFd < 0)
        return false;
    int fd = m_io.openSerial(path, flagsA, flagsB);
    if (fd < 0)
        return false;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        log->Log(LogCat::Input, LogLevel::Warn, "CalibratedTouchHandler::attachPassThrough: fcntl failed: %s",
            std::strerror(errno));
    m_stop.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    m_touchFd = touchFd;
    m_hooks = std::move(hooks);
    // The host's lines as they are now (the proxy follows them); a line that
    // has none counts as connected.
    int lines = 0;
    m_hostLines.store(::ioctl(fd, TIOCMGET, &lines) == 0 ? static_cast<uint32_t>(lines)
                                                         : (noModemLines(errno) ? c_carrierDetect : 0));
    {
        std::lock_guard lock(m_lineLock);
        m_line.reset(fd);
    }
    m_proxyThread = NamedThread("CalibratedTouchHandler", LogCat::Phal, [this] { runLineControlProxy(); });
    m_copyThread = NamedThread("PassThrough", LogCat::Phal, [this] { runCopy(); });
    if (!m_copyThread.started()) {
        log->Log(LogCat::Input, LogLevel::Error,
            "CalibratedTouchHandler::attachPassThrough: Could not start PassThrough thread; err=%s",
            std::strerror(errno));
        detach();
        return false;
    }
    return true;
}

void TouchPassThrough::detach()
{
    if (!attached())
        return;
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "CalibratedTouchHandler::detachPassThrough()");
    uint64_t one = 1;
    if (::write(m_stop.get(), &one, sizeof one) < 0)
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "TouchPassThrough::detach: %s", std::strerror(errno));
    m_copyThread.join();
    m_proxyThread.join();
    {
        std::lock_guard lock(m_lineLock);
        m_line.reset();
    }
    m_stop.reset();
    m_touchFd = -1;
}

void TouchPassThrough::forward(const void* bytes, ssize_t count)
{
    if (count <= 0 || !(m_hostLines.load() & c_carrierDetect))
        return;
    ssize_t written;
    {
        std::lock_guard lock(m_lineLock);
        if (m_line.get() < 1)
            return;
        written = m_io.writen(m_line.get(), bytes, static_cast<size_t>(count));
    }
    if (written > 0)
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "Wrote %d bytes to pass through = %x",
            static_cast<int>(count), static_cast<const uint8_t*>(bytes)[0]);
}

bool TouchPassThrough::waitLine(int ms)
{
    pollfd fds[2] = { { m_stop.get(), POLLIN, 0 }, { ms < 0 ? m_line.get() : -1, POLLIN, 0 } };
    int n = ::poll(fds, 2, ms);
    return !(n > 0 && (fds[0].revents & POLLIN));
}

void TouchPassThrough::runCopy()
{
    Logger* log = Logger::Instance();
    uint8_t bytes[c_chunk];
    while (waitLine(-1)) {
        ssize_t n = ::read(m_line.get(), bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        log->Log(LogCat::Input, LogLevel::Diag, "Read %d bytes from pass through", static_cast<int>(n));
        size_t count = m_hooks.filter ? m_hooks.filter(bytes, static_cast<size_t>(n)) : static_cast<size_t>(n);
        if (count == 0)
            continue;
        // The filter may keep back bytes but never invent more than were read.
        count = std::min(count, static_cast<size_t>(n));
        if (m_io.writen(m_touchFd, bytes, count) != static_cast<ssize_t>(count)) {
            log->Log(LogCat::Input, LogLevel::Error, "CalibratedTouchHandler::attachPassThrough error writing: %s",
                std::strerror(errno));
            continue;
        }
        log->Log(LogCat::Input, LogLevel::Diag, "Wrote %d bytes to touch panel", static_cast<int>(count));
        for (size_t i = 0; i < count; ++i)
            log->Log(LogCat::Input, LogLevel::Diag, "hex %0x", bytes[i]);
        if (m_hooks.sent)
            m_hooks.sent();
    }
}

void TouchPassThrough::setLines(int fd, uint32_t word)
{
    uint32_t want = crossed(word);
    for (int bit : { TIOCM_CTS, TIOCM_RTS, TIOCM_DTR, TIOCM_DSR }) {
        int one = bit;
        if (::ioctl(fd, (want & static_cast<uint32_t>(bit)) ? TIOCMBIS : TIOCMBIC, &one) < 0)
            Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "CalibratedTouchHandler::rcontrolLine() ioctl(): %s",
                std::strerror(errno));
    }
}

void TouchPassThrough::runLineControlProxy()
{
    Logger* log = Logger::Instance();
    int lastTouch = -1;
    int lastHost = -1;
    int interval = c_slowPollMs;
    int quiet = 0;
    for (;;) {
        int touch = 0;
        int host = 0;
        if (::ioctl(m_touchFd, TIOCMGET, &touch) < 0 || ::ioctl(m_line.get(), TIOCMGET, &host) < 0) {
            if (noModemLines(errno))
                log->Log(
                    LogCat::Input, LogLevel::Diag, "CalibratedTouchHandler::runLineControlProxy(): no modem lines");
            else
                log->Log(LogCat::Input, LogLevel::Warn,
                    "CalibratedTouchHandler::runLineControlProxy() ioctl(TIOCMGET): %s", std::strerror(errno));
            return;
        }
        if (quiet > c_quietRounds) {
            quiet = 0;
            interval = c_slowPollMs;
        }
        if (touch != lastTouch) {
            lastTouch = touch;
            log->Log(LogCat::Input, LogLevel::Diag, "%s", modemLinesText(static_cast<uint32_t>(touch), true).c_str());
            setLines(m_line.get(), static_cast<uint32_t>(touch));
            interval = c_fastPollMs;
        } else {
            ++quiet;
        }
        int wait = interval;
        if (host != lastHost) {
            lastHost = host;
            m_hostLines.store(static_cast<uint32_t>(host));
            log->Log(LogCat::Input, LogLevel::Diag, "%s", modemLinesText(static_cast<uint32_t>(host), false).c_str());
            if (host & static_cast<int>(c_carrierDetect))
                setLines(m_touchFd, static_cast<uint32_t>(host));
            wait = c_fastPollMs;
        } else {
            ++quiet;
        }
        if (!waitLine(wait))
            return;
    }
}

uint32_t TouchPassThrough::crossed(uint32_t word)
{
    uint32_t out = 0;
    if (word & TIOCM_RTS)
        out |= TIOCM_CTS;
    if (word & TIOCM_CTS)
        out |= TIOCM_RTS;
    if (word & TIOCM_DSR)
        out |= TIOCM_DTR;
    if (word & TIOCM_DTR)
        out |= TIOCM_DSR;
    return out;
}

std::string TouchPassThrough::modemLinesText(uint32_t word, bool touchSide)
{
    auto name = [word](uint32_t bit, const char* up, const char* low) { return (word & bit) ? up : low; };
    std::string out = touchSide ? "touchpanel:\t" : "passthrough:\t";
    out += name(0x40, "CD ", "cd ");
    out += name(0x80, "RI ", "ri ");
    if (touchSide) {
        out += name(0x20, "CTS ", "cts ");
        out += name(0x4, "RTS ", "rts ");
        out += name(0x100, "DSR ", "dsr ");
        out += name(0x2, "DTR ", "dtr ");
    } else {
        out += name(0x20, "RTS ", "rts ");
        out += name(0x4, "CTS ", "cts ");
        out += name(0x100, "DTR ", "dtr ");
        out += name(0x2, "DSR ", "dsr ");
    }
    return out;
}
