#include "kv/SystemCallProxyMessageNetwork.h"

#include "kv/kvNativeCommand.h"
#include "kv/kvShellQuote.h"

#include <cstring>

namespace {

std::string word(const char* text)
{
    return kvShellQuote(text ? text : "");
}

// The radio code is a short region code: letters and digits only.
std::string radioCode(const char* code)
{
    std::string out;
    for (const char* p = code ? code : ""; *p && out.size() < SystemCallProxyMessageRadio::c_codeLength; ++p)
        if ((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))
            out += *p;
    return out;
}

std::string textAt(const uint8_t* payload, uint32_t from, uint32_t totalLength)
{
    uint32_t start = SystemCallProxyMessage::c_headerLength + from;
    if (!payload || totalLength <= start)
        return {};
    return std::string(reinterpret_cast<const char*>(payload) + from, totalLength - start);
}

} // namespace

SystemCallProxyMessageIfUp::SystemCallProxyMessageIfUp(const char* interfaceName)
    : SystemCallProxyTextRequest(word(interfaceName))
{
}

int SystemCallProxyMessageIfUp::execNative()
{
    return kvNativeShell("ifup " + m_text);
}

SystemCallProxyMessageIfDown::SystemCallProxyMessageIfDown(const char* interfaceName)
    : SystemCallProxyTextRequest(word(interfaceName))
{
}

int SystemCallProxyMessageIfDown::execNative()
{
    return kvNativeShell("ifdown " + m_text);
}

SystemCallProxyMessageIfRestart::SystemCallProxyMessageIfRestart(const char* interfaceName)
    : SystemCallProxyTextRequest(word(interfaceName))
{
}

int SystemCallProxyMessageIfRestart::execNative()
{
    int down = kvNativeShell("ifdown " + m_text);
    int up = kvNativeShell("ifup " + m_text);
    return down | up;
}

SystemCallProxyMessageWirelessRestartLink::SystemCallProxyMessageWirelessRestartLink()
    : SystemCallProxyMessage(SystemCallProxyType::WirelessRestartLink, true)
{
}

SystemCallProxyMessageWirelessRestartLink::SystemCallProxyMessageWirelessRestartLink(
    uint32_t totalLength, const uint8_t* payload)
    : SystemCallProxyMessage(SystemCallProxyType::WirelessRestartLink, true, totalLength, payload)
{
}

int SystemCallProxyMessageWirelessRestartLink::execNative()
{
    return kvNativeShell("/opt/tools/WiFiRestart");
}

SystemCallProxyMessageRadio::SystemCallProxyMessageRadio(const char* code, const char* interfaceName)
    : SystemCallProxyMessage(SystemCallProxyType::Radio, true)
    , m_code(radioCode(code))
    , m_interface(word(interfaceName))
{
}

SystemCallProxyMessageRadio::SystemCallProxyMessageRadio(uint32_t totalLength, const uint8_t* payload)
    : SystemCallProxyMessage(SystemCallProxyType::Radio, true, totalLength, payload)
{
    if (payload && payloadLength() >= c_codeLength) {
        const char* code = reinterpret_cast<const char*>(payload);
        m_code.assign(code, strnlen(code, c_codeLength));
    }
    m_interface = textAt(payload, c_codeLength, totalLength);
}

uint32_t SystemCallProxyMessageRadio::getLength() const
{
    return c_headerLength + c_codeLength + static_cast<uint32_t>(m_interface.size());
}

uint32_t SystemCallProxyMessageRadio::encode(uint8_t* buffer) const
{
    uint32_t n = SystemCallProxyMessage::encode(buffer);
    std::memset(buffer + n, 0, c_codeLength);
    std::memcpy(buffer + n, m_code.data(), std::min<size_t>(m_code.size(), c_codeLength));
    n += c_codeLength;
    std::memcpy(buffer + n, m_interface.data(), m_interface.size());
    return n + static_cast<uint32_t>(m_interface.size());
}

int SystemCallProxyMessageRadio::execNative()
{
    return kvNativeShell("/opt/tools/radio " + kvShellQuote(m_code) + " " + m_interface);
}

SystemCallProxyMessageRoaming::SystemCallProxyMessageRoaming(uint32_t mode, const char* interfaceName)
    : SystemCallProxyMessage(SystemCallProxyType::Roaming, true)
    , m_mode(mode)
    , m_interface(word(interfaceName))
{
}

SystemCallProxyMessageRoaming::SystemCallProxyMessageRoaming(uint32_t totalLength, const uint8_t* payload)
    : SystemCallProxyMessage(SystemCallProxyType::Roaming, true, totalLength, payload)
{
    if (payload && payloadLength() >= 4)
        m_mode = getU32(payload);
    m_interface = textAt(payload, 4, totalLength);
}

uint32_t SystemCallProxyMessageRoaming::getLength() const
{
    return c_headerLength + 4 + static_cast<uint32_t>(m_interface.size());
}

uint32_t SystemCallProxyMessageRoaming::encode(uint8_t* buffer) const
{
    uint32_t n = SystemCallProxyMessage::encode(buffer);
    putU32(buffer + n, m_mode);
    n += 4;
    std::memcpy(buffer + n, m_interface.data(), m_interface.size());
    return n + static_cast<uint32_t>(m_interface.size());
}

int SystemCallProxyMessageRoaming::execNative()
{
    // A mode above 9 would not be one digit; the modes are 0 to 2.
    char digit = static_cast<char>('0' + (m_mode % 10));
    return kvNativeShell("/opt/tools/roam " + m_interface + " " + digit);
}
