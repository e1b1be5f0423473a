#include "input/USBKeyboardHandler.h"

#include "base/Logger.h"

#include <unistd.h>

USBKeyboardHandler::USBKeyboardHandler() = default;

USBKeyboardHandler::~USBKeyboardHandler() = default;

bool USBKeyboardHandler::readData()
{
    if (!isOpened())
        return false;
    if (m_wait.waitReadable(getDeviceFd()) == TouchDeviceWait::Ready::Stop)
        return false;
    m_bytesRead = ::read(getDeviceFd(), m_events.data(), m_events.size());
    if (m_bytesRead < static_cast<ssize_t>(InputEventRecord::c_size)) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "USBKeyboardHandler: failed reading data: short read");
        return false;
    }
    return processData();
}

bool USBKeyboardHandler::processData()
{
    if (m_bytesRead < static_cast<ssize_t>(InputEventRecord::c_size))
        return true;
    const size_t count = static_cast<size_t>(m_bytesRead) / InputEventRecord::c_size;
    for (size_t i = 0; i < count; ++i) {
        const InputEventRecord ev = InputEventRecord::decode(m_events.data() + i * InputEventRecord::c_size);
        if (ev.type != InputEventRecord::EvKey)
            continue;
        // Which key it was stays out of the log.
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "USBKeyboardHandler: time %ld.%06ld, type %d",
            static_cast<long>(ev.seconds), static_cast<long>(ev.microseconds), ev.type);
        processKeycode(ev.code, ev.value != 0, false);
    }
    return true;
}

void USBKeyboardHandler::setLeds(int ledBits)
{
    struct Led {
        uint16_t code;
        int value;
        const char* failure;
    };
    const Led leds[] = {
        { LED_CAPSL, (ledBits >> 2) & 1, "USBKeyboardHandler: failed writing LED_CAPSL event" },
        { LED_SCROLLL, ledBits & 1, "USBKeyboardHandler: failed writing LED_SCROLL event" },
        { LED_NUML, (ledBits >> 1) & 1, "USBKeyboardHandler: failed writing LED_NUML event" },
    };
    for (const Led& led : leds) {
        InputEventRecord record;
        record.type = InputEventRecord::EvLed;
        record.code = led.code;
        record.value = led.value;
        uint8_t bytes[InputEventRecord::c_size];
        record.encode(bytes);
        if (getDeviceFd() < 0 || ::write(getDeviceFd(), bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes))
            Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "%s", led.failure);
    }
}
