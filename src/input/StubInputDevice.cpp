#include "input/StubInputDevice.h"

#include <cstdio>

StubInputDevice::StubInputDevice(int type, const char* className, const std::string& path, InputPacketSink* sink)
    : InputDevice(type, path, sink)
    , m_className(className)
{
}

bool StubInputDevice::readInput()
{
    std::printf("readInput entry::: %s\n", m_className);
    return false;
}
