#include "input/USBTouchHandler.h"

#include "base/Logger.h"
#include "kv/kvSysRoot.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

const char* upDown(int32_t value)
{
    return value != 0 ? "down" : "up";
}

} // namespace

USBTouchHandler::USBTouchHandler(const std::string& systemPath)
    : CalibratedTouchHandler(static_cast<int>(InputEventRecord::c_size), 1)
    , m_path(systemPath)
{
    Logger::Instance()->Print(
        "USBTouchHandler::USBTouchHandler(%s)[%lx]", systemPath.c_str(), reinterpret_cast<unsigned long>(this));
}

USBTouchHandler::~USBTouchHandler() = default;

bool USBTouchHandler::open()
{
    m_device.reset(::open(kvSysPath(m_path).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    setTouchFD(m_device.get());
    return m_device.valid();
}

bool USBTouchHandler::readData()
{
    if (!m_device.valid() || stopRequested())
        return false;
    if (deviceWait().waitReadable(m_device.get()) != TouchDeviceWait::Ready::Data)
        return !stopRequested();
    const ssize_t n = ::read(m_device.get(), buffer(), InputEventRecord::c_size);
    if (n < static_cast<ssize_t>(InputEventRecord::c_size))
        return false;
    processData();
    return true;
}

bool USBTouchHandler::isTouchDown()
{
    const InputEventRecord ev = InputEventRecord::decode(buffer());
    if (ev.type == InputEventRecord::EvKey) {
        Logger* log = Logger::Instance();
        switch (ev.code) {
        case BTN_TOUCH:
        case BTN_LEFT:
            m_touch = ev.value != 0;
            log->Log(LogCat::Input, LogLevel::Diag, "Touch: %s", upDown(ev.value));
            break;
        case BTN_STYLUS:
            m_button1 = ev.value != 0;
            log->Log(LogCat::Input, LogLevel::Diag, "Button 1: %s\n", upDown(ev.value));
            break;
        case BTN_STYLUS2:
            m_button2 = ev.value != 0;
            log->Log(LogCat::Input, LogLevel::Diag, "Button 2: %s", upDown(ev.value));
            break;
        default:
            log->Log(LogCat::Input, LogLevel::Warn, "USBTouchHandler EV_KEY event: type %d, code %d, value %d\n",
                ev.type, ev.code, ev.value);
            break;
        }
    }
    return m_touch || m_button1 || m_button2;
}

EventPoint USBTouchHandler::extractPosition()
{
    Logger::Instance()->Print("USBTouchHandler::extractPosition[%lx]", reinterpret_cast<unsigned long>(this));
    const InputEventRecord ev = InputEventRecord::decode(buffer());
    if (ev.type == InputEventRecord::EvAbs) {
        if (ev.code == InputEventRecord::AbsX)
            m_x = ev.value;
        else if (ev.code == InputEventRecord::AbsY)
            m_y = ev.value;
        else
            Logger::Instance()->Log(LogCat::Input, LogLevel::Warn,
                "USBTouchHandler EV_ABS event: type %d, code %d, value %d\n", ev.type, ev.code, ev.value);
    }
    return { m_x, m_y, 0 };
}
