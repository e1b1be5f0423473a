#include "input/ExtButtonDevice.h"

#include "base/Logger.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

#include <cerrno>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

ExtButtonDevice::ExtButtonDevice(const std::string& path, InputPacketSink* sink)
    : InputDevice(ExtButton, path, sink)
{
}

bool ExtButtonDevice::openDev()
{
    if (!InputDevice::openDev())
        return false;
    bool hasSwitch = false;
    if (m_hasPositionSwitch) {
        hasSwitch = m_hasPositionSwitch();
    } else if (PHAL* phal = PHALKeeper::getInstance()->phal()) {
        hasSwitch = phal->hasPositionSensor();
    }
    if (!hasSwitch)
        return true;
    uint8_t keys[96] = {};
    if (::ioctl(getFd(), EVIOCGKEY(sizeof keys), keys) < 0)
        return true;
    const uint8_t byte = keys[c_positionKey / 8];
    const bool down = (byte >> (c_positionKey % 8)) & 1;
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag,
        "ExtButtonDevice::openDev Initial Position = %s (byte val = 0x%02x)", down ? "UP" : "DOWN", byte);
    if (down) {
        InputEventRecord initial;
        initial.type = InputEventRecord::EvKey;
        initial.code = c_positionKey;
        initial.value = 1;
        handleBtnInput(initial);
        dispatch();
    }
    return true;
}

bool ExtButtonDevice::readInput()
{
    Logger* log = Logger::Instance();
    log->Log(LogCat::Input, LogLevel::Diag, "%s entry", __func__);
    const ssize_t n = ::read(getFd(), m_events.data(), m_events.size());
    if (n == 0 || (n < 0 && (errno == EAGAIN || errno == EINTR)))
        return true;
    if (n < 0)
        return false;
    if (n < static_cast<ssize_t>(InputEventRecord::c_size)) {
        log->Log(LogCat::Input, LogLevel::Diag, "\nExtButtonDevice::readInput-> Short read\n");
        return false;
    }
    const size_t count = static_cast<size_t>(n) / InputEventRecord::c_size;
    log->Log(LogCat::Input, LogLevel::Diag, "\nExtButtonDevice::readInput-> %d Complete Events Received.",
        static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
        const InputEventRecord ev = InputEventRecord::decode(m_events.data() + i * InputEventRecord::c_size);
        if (ev.type == InputEventRecord::EvKey)
            handleBtnInput(ev, i);
        else if (ev.type == InputEventRecord::EvSyn && ev.code == InputEventRecord::SynReport && m_pending)
            dispatch();
        // Each event as it left the packet, to follow a button through the driver.
        log->Log(LogCat::Input, LogLevel::Diag, "Idx %4x Type %4x Code %4x Value %8x p_matrixBuf[0]: %c",
            static_cast<unsigned>(i), ev.type, ev.code, static_cast<unsigned>(ev.value),
            m_packet[0] != 0 ? m_packet[0] : ' ');
    }
    return true;
}

bool ExtButtonDevice::handleBtnInput(const InputEventRecord& ev, size_t index)
{
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "%s type: %x value: %x (yalv=%d)", __func__, ev.code,
        static_cast<unsigned>(ev.value), static_cast<int>(index));
    if (ev.code == c_buttonKey) {
        m_packet[0] = 'E';
        m_packet[1] = static_cast<uint8_t>(ev.value & 0xFF);
        m_pending = true;
    } else if (ev.code == c_positionKey) {
        m_packet[0] = 'P';
        m_packet[1] = 0;
        m_packet[2] = ev.value == 0 ? 1 : 0;
        m_pending = true;
    } else {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag,
            "ExtButtonDevice::ExtButtonDevice Unknown button code received: %x", ev.code);
    }
    return true;
}

void ExtButtonDevice::dispatch()
{
    m_pending = false;
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "%s -> Dispatching event: %c\n", __func__, m_packet[0]);
    if (sink())
        sink()->parse(m_packet.data());
}
