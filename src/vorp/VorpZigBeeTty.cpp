#include "vorp/VorpZigBeeTty.h"

#include "kv/kvSysRoot.h"
#include "vorp/VorpZigBeeLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

VorpZigBeeTty::VorpZigBeeTty(const std::string& device)
{
    const std::string path = kvSysPath(device.c_str());
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        kvLogError(zigbee::log(), "ZigBee serial line %s cannot be opened: %s", path.c_str(), std::strerror(errno));
        return;
    }
    termios tio {};
    if (tcgetattr(m_fd, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetspeed(&tio, B115200);
        tcsetattr(m_fd, TCSANOW, &tio);
    }
}

VorpZigBeeTty::~VorpZigBeeTty()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool VorpZigBeeTty::isRxEmpty()
{
    if (m_havePeek)
        return false;
    if (m_fd < 0)
        return true;
    uint8_t b = 0;
    if (::read(m_fd, &b, 1) == 1) {
        m_peek = b;
        m_havePeek = true;
        return false;
    }
    return true;
}

uint8_t VorpZigBeeTty::readByte()
{
    if (!m_havePeek && isRxEmpty())
        return 0;
    m_havePeek = false;
    return m_peek;
}

void VorpZigBeeTty::writeByte(uint8_t byte)
{
    m_out.push_back(char(byte));
}

void VorpZigBeeTty::flush()
{
    size_t done = 0;
    while (m_fd >= 0 && done < m_out.size()) {
        const ssize_t n = ::write(m_fd, m_out.data() + done, m_out.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            kvLogError(zigbee::log(), "ZigBee serial write failed: %s", std::strerror(errno));
            break;
        }
        pollfd p { m_fd, POLLOUT, 0 };
        if (::poll(&p, 1, 1000) <= 0)
            break;
    }
    m_out.clear();
}
