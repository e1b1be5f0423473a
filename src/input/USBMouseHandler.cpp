#include "input/USBMouseHandler.h"

#include "base/Logger.h"
#include "event/Event.h"

#include <unistd.h>

USBMouseHandler::USBMouseHandler()
    : MouseHandler(c_bufferBytes)
{
}

USBMouseHandler::~USBMouseHandler()
{
    postMouseEvent(Event::MouseRelease, { 0, 0, 0 }, static_cast<uint32_t>(m_buttons), 0);
}

bool USBMouseHandler::readData()
{
    if (!isOpened())
        return false;
    if (m_wait.waitReadable(getDeviceFd()) == TouchDeviceWait::Ready::Stop)
        return false;
    m_bytesRead = ::read(getDeviceFd(), buffer(), static_cast<size_t>(c_bufferBytes));
    if (m_bytesRead < static_cast<ssize_t>(InputEventRecord::c_size))
        return false;
    processData();
    return true;
}

bool USBMouseHandler::processData()
{
    Logger* log = Logger::Instance();
    int wheel = 0;
    const size_t count = static_cast<size_t>(m_bytesRead) / InputEventRecord::c_size;
    for (size_t i = 0; i < count; ++i) {
        const InputEventRecord ev = InputEventRecord::decode(buffer() + i * InputEventRecord::c_size);
        if (ev.type == InputEventRecord::EvRel) {
            switch (ev.code) {
            case REL_X:
                log->Log(LogCat::Input, LogLevel::Diag, "REL_X: %03d", ev.value);
                postMouseEvent(Event::MouseMove, { ev.value, 0, 0 }, buttons(), wheel);
                break;
            case REL_Y:
                log->Log(LogCat::Input, LogLevel::Diag, "REL_Y: %03d", ev.value);
                postMouseEvent(Event::MouseMove, { 0, ev.value, 0 }, buttons(), wheel);
                break;
            case REL_WHEEL:
                log->Log(LogCat::Input, LogLevel::Diag, "REL_WHEEL: %03d", ev.value);
                wheel = ev.value;
                postMouseEvent(Event::MouseMove, { 0, 0, 0 }, buttons(), wheel);
                break;
            default:
                log->Log(LogCat::Input, LogLevel::Warn, "EV_REL: time %ld.%06ld, type %d, code %d, value %d",
                    static_cast<long>(ev.seconds), static_cast<long>(ev.microseconds), ev.type, ev.code, ev.value);
                break;
            }
        } else if (ev.type == InputEventRecord::EvKey) {
            int bit = 0;
            const char* name = nullptr;
            switch (ev.code) {
            case BTN_LEFT:
                bit = 1, name = "BTN_LEFT: %s";
                break;
            case BTN_RIGHT:
                bit = 2, name = "BTN_RIGHT: %s";
                break;
            case BTN_MIDDLE:
                bit = 4, name = "BTN_MIDDLE: %s";
                break;
            default:
                log->Log(LogCat::Input, LogLevel::Warn, "EV_KEY: time %ld.%06ld, type %d, code %d, value %d",
                    static_cast<long>(ev.seconds), static_cast<long>(ev.microseconds), ev.type, ev.code, ev.value);
                continue;
            }
            log->Log(LogCat::Input, LogLevel::Diag, name, ev.value != 0 ? "down" : "up");
            if (ev.value != 0) {
                if (m_buttons & bit)
                    continue;
                m_buttons |= bit;
                postMouseEvent(Event::MousePress, { 0, 0, 0 }, buttons(), wheel);
            } else {
                m_buttons &= ~bit;
                postMouseEvent(Event::MouseRelease, { 0, 0, 0 }, buttons(), wheel);
            }
        }
    }
    return true;
}
