#include "kv/SystemCallProxyMessageAck.h"

#include <cstdio>

SystemCallProxyMessageAck::SystemCallProxyMessageAck(uint32_t msgAcked, int32_t errorCode, int32_t errnoValue)
    : SystemCallProxyMessage(SystemCallProxyType::Ack, false)
    , m_msgAcked(msgAcked)
    , m_errorCode(errorCode)
    , m_errnoValue(errnoValue)
{
}

SystemCallProxyMessageAck::SystemCallProxyMessageAck(uint32_t totalLength, const uint8_t* payload)
    : SystemCallProxyMessage(SystemCallProxyType::Ack, false, totalLength, payload)
{
    // On standard output, as every report of the proxy exchange.
    int length = static_cast<int>(totalLength);
    if (payload && totalLength >= 12)
        m_msgAcked = getU32(payload);
    else
        std::printf(
            "SystemCallProxyMessageAck decode ctor: Ack msg (len=%d) too short; does not contain msg acked!\n", length);
    if (payload && totalLength >= 16)
        m_errorCode = static_cast<int32_t>(getU32(payload + 4));
    else
        std::printf("SystemCallProxyMessageAck decode ctor: Ack msg (len=%d) too short; does not contain error code!\n",
            length);
    if (payload && totalLength >= 20)
        m_errnoValue = static_cast<int32_t>(getU32(payload + 8));
    else
        std::printf(
            "SystemCallProxyMessageAck decode ctor: Ack msg (len=%d) too short; does not contain errno!\n", length);
}

uint32_t SystemCallProxyMessageAck::encode(uint8_t* buffer) const
{
    uint32_t n = SystemCallProxyMessage::encode(buffer);
    putU32(buffer + n, m_msgAcked);
    putU32(buffer + n + 4, static_cast<uint32_t>(m_errorCode));
    putU32(buffer + n + 8, static_cast<uint32_t>(m_errnoValue));
    return n + 12;
}
