// Configuration of the panel's device: ports, counts, level types, sizes,
// device-information records and credentials.
#include "vorp/VorpDevice.h"

#include "kv/kvBase64.h"
#include "kv/kvLog.h"
#include "vorp/VorpEncryptData.h"

#include <algorithm>
#include <cstring>
#include <string.h>

namespace {

constexpr size_t c_recordText = VorpDeviceInfo::c_textSize - 1;

void copyText(char (&field)[VorpDeviceInfo::c_textSize], const char* text)
{
    std::memset(field, 0, sizeof field);
    if (text)
        std::memcpy(field, text, strnlen(text, c_recordText));
}

// Stores a credential and its Base64 form; returns whether it changed. A
// missing or overlong value is ignored.
bool storeCredential(char (&plain)[VorpEncryptData::c_credentialSize + 1],
    char (&base64)[VorpEncryptData::c_base64Size + 1], const char* value)
{
    if (!value || strnlen(value, VorpEncryptData::c_credentialSize + 1) > size_t(VorpEncryptData::c_credentialSize))
        return false;
    const bool changed = std::strncmp(plain, value, VorpEncryptData::c_credentialSize) != 0;
    std::memset(plain, 0, sizeof plain);
    std::memcpy(plain, value, std::strlen(value));
    std::memset(base64, 0, sizeof base64);
    kvBase64Encode(base64, plain);
    return changed;
}

} // namespace

VorpPortInfo* VorpDevice::port(int number, const char* errorFormat)
{
    const int index = getPortIndex(number);
    if (index < 0) {
        if (errorFormat)
            kvLogError(m_log, errorFormat, number);
        return nullptr;
    }
    return &m_ports[size_t(index)];
}

int VorpDevice::setPortCount(int count)
{
    kvLogDebug(m_log, "VorpDevice::setPortCount %i", count);
    StateLock lock(*this);
    if (count >= 1 && count <= 0xFFFF)
        m_ports.resize(size_t(count));
    return int(m_ports.size());
}

int VorpDevice::setChannelCount(int number, int count)
{
    kvLogDebug(m_log, "VorpDevice::setChannelCount P:%i C:%i", number, count);
    StateLock lock(*this);
    VorpPortInfo* p = port(number, "VorpDevice::setChannelCount port is invalid %i");
    if (!p)
        return -1;
    p->setChannelCount(count);
    return p->getChannelCount();
}

int VorpDevice::setLevelCount(int number, int count)
{
    kvLogDebug(m_log, "VorpDevice::setLevelCount P:%i C:%i", number, count);
    StateLock lock(*this);
    VorpPortInfo* p = port(number, "VorpDevice::setLevelCount port is invalid %i");
    if (!p)
        return -1;
    p->setLevelCount(count);
    return p->getLevelCount();
}

int VorpDevice::getChannelCount(int number)
{
    StateLock lock(*this);
    const VorpPortInfo* p = port(number, nullptr);
    return p ? p->getChannelCount() : -1;
}

int VorpDevice::getLevelCount(int number)
{
    StateLock lock(*this);
    const VorpPortInfo* p = port(number, nullptr);
    return p ? p->getLevelCount() : -1;
}

void VorpDevice::setLevelType(int number, int level, uint32_t set)
{
    kvLogDebug(m_log, "VorpDevice::setLevelType P:%i C:%i T:%02x", number, level, set);
    StateLock lock(*this);
    if (VorpPortInfo* p = port(number, nullptr))
        p->setLevelType(level, set);
    else
        kvLogError(m_log, "VorpDevice::setLevelType - port doesn't exist");
}

void VorpDevice::addLevelType(int number, int level, uint32_t bits)
{
    kvLogDebug(m_log, "VorpDevice::addLevelType P:%i C:%i T:%02x", number, level, bits);
    StateLock lock(*this);
    if (VorpPortInfo* p = port(number, nullptr))
        p->addLevelType(level, bits);
    else
        kvLogError(m_log, "VorpDevice::addLevelType - port doesn't exist");
}

void VorpDevice::setStringSize(int bytes)
{
    kvLogDebug(m_log, "VorpDevice::setStringSize S:%i", bytes);
    StateLock lock(*this);
    m_stringSize = bytes;
}

void VorpDevice::setCommandSize(int bytes)
{
    kvLogDebug(m_log, "VorpDevice::setCommandSize S:%i", bytes);
    StateLock lock(*this);
    m_commandSize = bytes;
}

int VorpDevice::addDeviceInfo(uint16_t flags, uint8_t objectId, uint8_t parentId, uint16_t manufacturerId,
    uint16_t deviceId, uint16_t firmwareId, const uint8_t* serialNumber, const char* version, const char* name,
    const char* manufacturer)
{
    StateLock lock(*this);
    if (std::any_of(m_deviceInfos.begin(), m_deviceInfos.end(),
            [objectId](const VorpDeviceInfo& r) { return r.objectId == objectId; })) {
        kvLogWarn(m_log, "VorpDevice::addDeviceInfo Object Id already exists");
        return -1;
    }
    VorpDeviceInfo record;
    record.flags = flags;
    record.objectId = objectId;
    record.parentId = parentId;
    record.manufacturerId = manufacturerId;
    record.deviceId = deviceId;
    record.firmwareId = firmwareId;
    if (serialNumber)
        std::memcpy(record.serialNumber, serialNumber, sizeof record.serialNumber);
    copyText(record.version, version);
    copyText(record.name, name);
    copyText(record.manufacturer, manufacturer);
    m_deviceInfos.push_back(record);
    if (m_state >= CONNECTION_NORMAL)
        GenerateDeviceInfo(0, 0, &m_deviceInfos.back());
    return 0;
}

int VorpDevice::changeDeviceInfo(uint8_t objectId, const uint16_t* flags, const uint8_t* parentId,
    const uint16_t* manufacturerId, const uint16_t* deviceId, const uint16_t* firmwareId, const uint8_t* serialNumber,
    const char* version, const char* name, const char* manufacturer)
{
    StateLock lock(*this);
    auto it = std::find_if(m_deviceInfos.begin(), m_deviceInfos.end(),
        [objectId](const VorpDeviceInfo& r) { return r.objectId == objectId; });
    if (it == m_deviceInfos.end()) {
        kvLogWarn(m_log, "VorpDevice::changeDeviceInfo unknown objectId");
        return -1;
    }
    bool given = false;
    auto store = [&given](auto& field, const auto* value) {
        if (value) {
            field = *value;
            given = true;
        }
    };
    store(it->flags, flags);
    store(it->parentId, parentId);
    store(it->manufacturerId, manufacturerId);
    store(it->deviceId, deviceId);
    store(it->firmwareId, firmwareId);
    if (serialNumber) {
        std::memcpy(it->serialNumber, serialNumber, sizeof it->serialNumber);
        given = true;
    }
    for (auto [field, text] : { std::pair { &it->version, version }, std::pair { &it->name, name },
             std::pair { &it->manufacturer, manufacturer } }) {
        if (text) {
            copyText(*field, text);
            given = true;
        }
    }
    if (given && m_state >= CONNECTION_NORMAL)
        GenerateDeviceInfo(0, 0, &*it);
    return 0;
}

void VorpDevice::SetUserPassword(const char* user, const char* password)
{
    StateLock lock(*this);
    VorpEncryptData record;
    getEncryptData(0, &record);
    bool changed = storeCredential(record.user, record.userBase64, user);
    changed = storeCredential(record.password, record.passwordBase64, password) || changed;
    setEncryptData(0, &record);
    if (!changed)
        return;
    const bool online = isOnline();
    setOnline(false);
    setOnline(online);
}

void VorpDevice::addMsgFilter(KvMsgFilter* filter)
{
    if (filter)
        m_queue.addFilter(filter);
}
