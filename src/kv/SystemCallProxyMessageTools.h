// Helper requests that run system tools on an argument: loading a keymap and
// unpacking an archive.
#pragma once

#include "kv/SystemCallProxyMessage.h"

// "loadkeys " + keymap.
class SystemCallProxyMessageLoadkeys : public SystemCallProxyTextRequest<SystemCallProxyType::Loadkeys, true> {
public:
    using SystemCallProxyTextRequest::SystemCallProxyTextRequest;
    explicit SystemCallProxyMessageLoadkeys(const char* keymap);
    int execNative() override;
};

// "miniunzip -o " + archive, in the caller's working directory.
class SystemCallProxyMessageMiniunzip : public SystemCallProxyTextRequest<SystemCallProxyType::Miniunzip, true> {
public:
    using SystemCallProxyTextRequest::SystemCallProxyTextRequest;
    explicit SystemCallProxyMessageMiniunzip(const char* archive);
    int execNative() override;
};
