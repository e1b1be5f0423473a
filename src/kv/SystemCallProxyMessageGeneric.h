// Helper requests that carry a whole command. The shell forms take a line
// the caller has built; every argument from outside in it must already be
// quoted (kvShellQuote). The no-shell form is split at blanks and executed
// directly, with its output on a descriptor passed over the helper's socket.
#pragma once

#include "kv/SystemCallProxyMessage.h"

// The command through the shell, in the background; no acknowledgement.
class SystemCallProxyMessageGenericAsync : public SystemCallProxyTextRequest<SystemCallProxyType::GenericAsync, false> {
public:
    using SystemCallProxyTextRequest::SystemCallProxyTextRequest;
    explicit SystemCallProxyMessageGenericAsync(const char* command);
    int execNative() override;
};

// The command through the shell; its raw status is the result.
class SystemCallProxyMessageGenericSync : public SystemCallProxyTextRequest<SystemCallProxyType::GenericSync, true> {
public:
    using SystemCallProxyTextRequest::SystemCallProxyTextRequest;
    explicit SystemCallProxyMessageGenericSync(const char* command);
    int execNative() override;
};

// kvSystemCall (command, timeout, fd). Payload: timeout u32 (seconds), fd
// i32 (the sender's number; the descriptor itself travels over the socket),
// command.
class SystemCallProxyMessageGenericNoShellSync : public SystemCallProxyMessage {
public:
    SystemCallProxyMessageGenericNoShellSync(const char* command, int timeoutSeconds, int outputFd);
    SystemCallProxyMessageGenericNoShellSync(uint32_t totalLength, const uint8_t* payload);
    uint32_t getLength() const override;
    int execNative() override;
    uint32_t encode(uint8_t* buffer) const override;

    const std::string& command() const { return m_command; }
    uint32_t timeoutSeconds() const { return m_timeout; }

private:
    std::string m_command;
    uint32_t m_timeout = 0;
    int32_t m_senderFd = -1;
};
