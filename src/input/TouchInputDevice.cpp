#include "input/TouchInputDevice.h"

#include "base/Logger.h"

#include <cerrno>
#include <unistd.h>

TouchInputDevice::TouchInputDevice(const std::string& path, InputPacketSink* sink)
    : InputDevice(Touch, path, sink)
{
    build();
}

void TouchInputDevice::build()
{
    m_packet = { 'T', static_cast<uint8_t>(m_touchState & 0xFF), static_cast<uint8_t>((m_x >> 8) & 0xFF),
        static_cast<uint8_t>(m_x & 0xFF), static_cast<uint8_t>((m_y >> 8) & 0xFF), static_cast<uint8_t>(m_y & 0xFF), 0,
        0 };
}

bool TouchInputDevice::readInput()
{
    m_reportTouch = true;
    const ssize_t n = ::read(getFd(), m_events.data(), m_events.size());
    if (n == 0 || (n < 0 && (errno == EAGAIN || errno == EINTR)))
        return true;
    if (n < static_cast<ssize_t>(InputEventRecord::c_size))
        return false;
    const size_t count = static_cast<size_t>(n) / InputEventRecord::c_size;
    for (size_t i = 0; i < count; ++i) {
        const InputEventRecord ev = InputEventRecord::decode(m_events.data() + i * InputEventRecord::c_size);
        if (ev.type == InputEventRecord::EvKey) {
            if (ev.code == InputEventRecord::BtnTouch) {
                m_touchState = ev.value;
                build();
            } else {
                Logger::Instance()->Log(LogCat::Input, LogLevel::Diag,
                    "TouchInputDevice::handleBtnInput Unknown button code received: %x", ev.code);
            }
        } else if (ev.type == InputEventRecord::EvAbs) {
            if (ev.code == InputEventRecord::AbsX) {
                m_x = ev.value;
                build();
            } else if (ev.code == InputEventRecord::AbsY) {
                m_y = ev.value;
                build();
            } else if (ev.code == InputEventRecord::AbsPressure) {
                m_reportTouch = ev.value == 0 || ev.value > 100;
            } else {
                Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "Discarding event code: %x  value: %x", ev.code,
                    static_cast<unsigned>(ev.value));
            }
        } else if (ev.type == InputEventRecord::EvSyn && ev.code == InputEventRecord::SynReport && m_reportTouch) {
            if (sink())
                sink()->processTouchPacket(m_packet.data());
        }
    }
    return true;
}
