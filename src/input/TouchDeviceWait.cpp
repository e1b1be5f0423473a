#include "input/TouchDeviceWait.h"

#include "base/Logger.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

TouchDeviceWait::TouchDeviceWait()
    : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

void TouchDeviceWait::stop()
{
    uint64_t one = 1;
    if (m_wake.valid() && ::write(m_wake.get(), &one, sizeof one) < 0)
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "TouchDeviceWait::stop: %s", std::strerror(errno));
}

void TouchDeviceWait::reset()
{
    uint64_t count = 0;
    if (m_wake.valid())
        while (::read(m_wake.get(), &count, sizeof count) > 0) { }
    m_stopped = false;
}

bool TouchDeviceWait::pause(int ms)
{
    pollfd wake { m_wake.get(), POLLIN, 0 };
    if (::poll(&wake, 1, ms) > 0)
        m_stopped = true;
    return !m_stopped;
}

TouchDeviceWait::Ready TouchDeviceWait::waitReadable(int fd)
{
    if (m_stopped)
        return Ready::Stop;
    pollfd fds[2] = { { fd, POLLIN, 0 }, { m_wake.get(), POLLIN, 0 } };
    if (::poll(fds, 2, -1) < 0)
        return errno == EINTR ? Ready::Again : (backoff() ? Ready::Again : Ready::Stop);
    if (fds[1].revents & POLLIN) {
        m_stopped = true;
        return Ready::Stop;
    }
    return Ready::Data;
}

bool TouchDeviceWait::backoff()
{
    int wait = m_backoffMs;
    m_backoffMs = std::min(m_backoffMs * 2, c_lastBackoffMs);
    return pause(wait);
}
