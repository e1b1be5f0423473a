#include "xml/XmlDeviceSource.h"

#include "base/GZIODevice.h"

int XmlDeviceSource::readBlock(char* buffer, int length)
{
    return m_device ? m_device->readBlock(buffer, length) : -1;
}
