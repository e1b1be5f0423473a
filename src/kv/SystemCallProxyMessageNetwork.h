// Helper requests about network interfaces: up, down, restart, the Wi-Fi
// link, the radio region and roaming. Interface names are checked by the
// proxy's request functions before they get here.
#pragma once

#include "kv/SystemCallProxyMessage.h"

// "ifup " + name.
class SystemCallProxyMessageIfUp : public SystemCallProxyTextRequest<SystemCallProxyType::IfUp, true> {
public:
    using SystemCallProxyTextRequest::SystemCallProxyTextRequest;
    explicit SystemCallProxyMessageIfUp(const char* interfaceName);
    int execNative() override;
};

// "ifdown " + name.
class SystemCallProxyMessageIfDown : public SystemCallProxyTextRequest<SystemCallProxyType::IfDown, true> {
public:
    using SystemCallProxyTextRequest::SystemCallProxyTextRequest;
    explicit SystemCallProxyMessageIfDown(const char* interfaceName);
    int execNative() override;
};

// "ifdown " + name, then "ifup " + name; no acknowledgement awaited.
class SystemCallProxyMessageIfRestart : public SystemCallProxyTextRequest<SystemCallProxyType::IfRestart, false> {
public:
    using SystemCallProxyTextRequest::SystemCallProxyTextRequest;
    explicit SystemCallProxyMessageIfRestart(const char* interfaceName);
    int execNative() override;
};

// "/opt/tools/WiFiRestart"; no payload.
class SystemCallProxyMessageWirelessRestartLink : public SystemCallProxyMessage {
public:
    SystemCallProxyMessageWirelessRestartLink();
    SystemCallProxyMessageWirelessRestartLink(uint32_t totalLength, const uint8_t* payload);
    int execNative() override;
};

// "/opt/tools/radio " + code + " " + name. Payload: the code in exactly 6
// bytes (zero-padded, cut at 6), then the name.
class SystemCallProxyMessageRadio : public SystemCallProxyMessage {
public:
    static constexpr uint32_t c_codeLength = 6;

    SystemCallProxyMessageRadio(const char* code, const char* interfaceName);
    SystemCallProxyMessageRadio(uint32_t totalLength, const uint8_t* payload);
    uint32_t getLength() const override;
    int execNative() override;
    uint32_t encode(uint8_t* buffer) const override;

    const std::string& code() const { return m_code; }
    const std::string& interfaceName() const { return m_interface; }

private:
    std::string m_code;
    std::string m_interface;
};

// "/opt/tools/roam " + name + " " + the mode digit. Payload: mode u32, name.
class SystemCallProxyMessageRoaming : public SystemCallProxyMessage {
public:
    enum Mode : uint32_t { Off = 0, OnBG = 1, OnA = 2 };

    SystemCallProxyMessageRoaming(uint32_t mode, const char* interfaceName);
    SystemCallProxyMessageRoaming(uint32_t totalLength, const uint8_t* payload);
    uint32_t getLength() const override;
    int execNative() override;
    uint32_t encode(uint8_t* buffer) const override;

    uint32_t mode() const { return m_mode; }
    const std::string& interfaceName() const { return m_interface; }

private:
    uint32_t m_mode = 0;
    std::string m_interface;
};
