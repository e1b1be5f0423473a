#include "kv/SystemCallProxyMessage.h"

#include <cstring>

void SystemCallProxyMessage::putU32(uint8_t* at, uint32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

uint32_t SystemCallProxyMessage::getU32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

uint32_t SystemCallProxyMessage::encode(uint8_t* buffer) const
{
    putU32(buffer, m_type);
    putU32(buffer + 4, getLength());
    return c_headerLength;
}

SystemCallProxyTextMessage::SystemCallProxyTextMessage(
    uint32_t type, bool wantsAck, uint32_t totalLength, const uint8_t* payload)
    : SystemCallProxyMessage(type, wantsAck, totalLength, payload)
{
    if (payload)
        m_text.assign(reinterpret_cast<const char*>(payload), payloadLength());
}

uint32_t SystemCallProxyTextMessage::encode(uint8_t* buffer) const
{
    uint32_t n = SystemCallProxyMessage::encode(buffer);
    std::memcpy(buffer + n, m_text.data(), m_text.size());
    return n + static_cast<uint32_t>(m_text.size());
}
