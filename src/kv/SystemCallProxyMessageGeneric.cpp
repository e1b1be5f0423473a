#include "kv/SystemCallProxyMessageGeneric.h"

#include "kv/kvNativeCommand.h"

#include <cstring>

SystemCallProxyMessageGenericAsync::SystemCallProxyMessageGenericAsync(const char* command)
    : SystemCallProxyTextRequest(command ? command : "")
{
}

int SystemCallProxyMessageGenericAsync::execNative()
{
    // In the background, so a long-running command does not hold the proxy.
    return kvNativeShellDetached(m_text);
}

SystemCallProxyMessageGenericSync::SystemCallProxyMessageGenericSync(const char* command)
    : SystemCallProxyTextRequest(command ? command : "")
{
}

int SystemCallProxyMessageGenericSync::execNative()
{
    return kvNativeShell(m_text);
}

SystemCallProxyMessageGenericNoShellSync::SystemCallProxyMessageGenericNoShellSync(
    const char* command, int timeoutSeconds, int outputFd)
    : SystemCallProxyMessage(SystemCallProxyType::GenericNoShellSync, true)
    , m_command(command ? command : "")
    , m_timeout(timeoutSeconds > 0 ? static_cast<uint32_t>(timeoutSeconds) : 0)
    , m_senderFd(outputFd)
{
    setFd(outputFd);
}

SystemCallProxyMessageGenericNoShellSync::SystemCallProxyMessageGenericNoShellSync(
    uint32_t totalLength, const uint8_t* payload)
    : SystemCallProxyMessage(SystemCallProxyType::GenericNoShellSync, true, totalLength, payload)
{
    if (payload && payloadLength() >= 8) {
        m_timeout = getU32(payload);
        m_senderFd = static_cast<int32_t>(getU32(payload + 4));
        m_command.assign(reinterpret_cast<const char*>(payload) + 8, payloadLength() - 8);
    }
}

uint32_t SystemCallProxyMessageGenericNoShellSync::getLength() const
{
    return c_headerLength + 8 + static_cast<uint32_t>(m_command.size());
}

uint32_t SystemCallProxyMessageGenericNoShellSync::encode(uint8_t* buffer) const
{
    uint32_t n = SystemCallProxyMessage::encode(buffer);
    putU32(buffer + n, m_timeout);
    putU32(buffer + n + 4, static_cast<uint32_t>(m_senderFd));
    n += 8;
    std::memcpy(buffer + n, m_command.data(), m_command.size());
    return n + static_cast<uint32_t>(m_command.size());
}

int SystemCallProxyMessageGenericNoShellSync::execNative()
{
    return kvNativeNoShell(m_command, static_cast<int>(m_timeout), m_fd);
}
