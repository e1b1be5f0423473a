// Copies of the device's records for the stack and the transports: the
// encryption record and the device-information records.
#include "vorp/VorpBaseDevice.h"

#include "kv/kvLog.h"
#include "kv/kvMd5.h"
#include "vorp/VorpEncryptData.h"

#include <algorithm>

VorpEncryptData& VorpBaseDevice::encryptRecord()
{
    if (!m_encryptData) {
        m_encryptData = std::make_unique<VorpEncryptData>();
        kvMd5Init(&m_encryptData->md5);
    }
    return *m_encryptData;
}

bool VorpBaseDevice::getEncryptData(uint16_t device, VorpEncryptData* data)
{
    if ((device != 0 && device != m_deviceNumber) || !data)
        return false;
    StateLock lock(*this);
    if (!m_encryptData)
        kvLogInfo(m_log, "VorpBaseDevice::getEncryptData Generating blank data");
    *data = encryptRecord();
    return true;
}

bool VorpBaseDevice::setEncryptData(uint16_t device, const VorpEncryptData* data)
{
    if ((device != 0 && device != m_deviceNumber) || !data)
        return false;
    StateLock lock(*this);
    encryptRecord() = *data;
    return true;
}

bool VorpBaseDevice::getDeviceInfo(uint16_t device, uint8_t objectId, VorpDeviceInfo* info)
{
    if (device != m_deviceNumber || !info)
        return false;
    StateLock lock(*this);
    auto it = std::find_if(m_deviceInfos.begin(), m_deviceInfos.end(),
        [objectId](const VorpDeviceInfo& record) { return record.objectId == objectId; });
    if (it == m_deviceInfos.end())
        return false;
    *info = *it;
    return true;
}

int VorpBaseDevice::getPortIndex(int port)
{
    StateLock lock(*this);
    return port >= 1 && port <= int(m_ports.size()) ? port - 1 : -1;
}
