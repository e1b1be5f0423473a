#include "input/MtTouchDevice.h"

#include "base/Logger.h"
#include "input/InputPacketSink.h"

MtTouchDevice::MtTouchDevice(const std::string& path, InputPacketSink* sink)
    : InputDevice(Touch, path, sink)
    , m_device(path.c_str())
{
}

MtTouchDevice::~MtTouchDevice() = default;

bool MtTouchDevice::openDev()
{
    return m_device.openDev();
}

bool MtTouchDevice::closeDev()
{
    m_device.closeDev();
    return true;
}

bool MtTouchDevice::readInput()
{
    InputPacketSink* target = sink();
    return m_device.readInput([target](const uint8_t* packet) {
        if (target)
            target->processTouchPacket(packet);
    });
}
