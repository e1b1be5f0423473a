#include "input/InputHandler.h"

#include "base/Logger.h"
#include "core/App.h"
#include "event/Event.h"
#include "kv/kvSysRoot.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

InputHandler::InputHandler(int bufferSize)
    : m_buffer(bufferSize >= 1 ? std::make_unique<uint8_t[]>(static_cast<size_t>(bufferSize)) : nullptr)
    , m_bufferSize(bufferSize)
{
}

InputHandler::~InputHandler()
{
    closeDevice();
}

void InputHandler::closeDevice()
{
    if (m_deviceFd != -1)
        ::close(m_deviceFd);
    m_deviceFd = -1;
}

bool InputHandler::openDevice(const char* path)
{
    m_opened = false;
    m_deviceFd = ::open(kvSysPath(path).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_deviceFd < 0) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "InputHandler: Cannot open device %s for input: %s",
            path, std::strerror(errno));
        return false;
    }
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "InputHandler: Opened device %s for input", path);
    m_opened = true;
    return true;
}

int InputHandler::openSerial(const char* path, uint32_t flagsA, uint32_t flagsB)
{
    Logger* log = Logger::Instance();
    int fd = ::open(kvSysPath(path).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        log->Log(LogCat::Input, LogLevel::Warn, "InputHandler: Cannot open %s (%s)", path, std::strerror(errno));
        return fd;
    }
    log->Log(LogCat::Input, LogLevel::Diag, "InputHandler: Opened %s for touch input", path);
    termios settings {};
    if (::tcgetattr(fd, &settings) != 0)
        return fd;
    ::cfmakeraw(&settings);
    settings.c_cflag = flagsA | flagsB;
    settings.c_iflag = 0;
    settings.c_oflag = 0;
    settings.c_lflag = 0;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 1;
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        log->Log(LogCat::Input, LogLevel::Fatal, "InputHandler: Could not set termio on %s (%s)", path,
            std::strerror(errno));
        return fd;
    }
    m_opened = true;
    log->Log(LogCat::Input, LogLevel::Diag, "InputHandler: %s serial port properties set", path);
    ::tcflush(fd, TCIOFLUSH);
    return fd;
}

void InputHandler::postEvent(Event* event)
{
    if (!event)
        return;
    if (m_disabled.load()) {
        delete event;
        return;
    }
    App::getInstance()->postEvent(event);
}

ssize_t InputHandler::readn(int fd, void* buffer, size_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, out + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return n;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

ssize_t InputHandler::writen(int fd, const void* buffer, size_t count)
{
    const auto* in = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, in + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(count);
}
