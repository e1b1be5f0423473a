#include "input/InputDevice.h"

#include "base/Logger.h"
#include "kv/kvSysRoot.h"

#include <cstdio>
#include <fcntl.h>

InputDevice::InputDevice(int type, const std::string& path, InputPacketSink* sink)
    : m_sink(sink)
    , m_devPath(path)
    , m_type(type)
{
}

InputDevice::~InputDevice() = default;

bool InputDevice::openDev()
{
    if (m_devPath.empty()) {
        std::printf("ERROR::Unable to open dev: %s\n", m_devPath.c_str());
        return false;
    }
    m_fd.reset(::open(kvSysPath(m_devPath).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!m_fd.valid()) {
        std::printf("ERROR::Unable to open dev: %s\n", m_devPath.c_str());
        return false;
    }
    Logger::Instance()->Log(
        LogCat::Input, LogLevel::Diag, "InputDevice::openDev fd=[%d], devpath=[%s]", m_fd.get(), m_devPath.c_str());
    return true;
}

bool InputDevice::closeDev()
{
    if (!m_fd.valid()) {
        std::printf("ERROR:: FD not valid for close on fd for dev: %s\n", m_devPath.c_str());
        return false;
    }
    std::printf("DIAG:: Closing fd for dev: %s\n", m_devPath.c_str());
    m_fd.reset();
    return true;
}
