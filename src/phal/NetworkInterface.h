// The platform's record of one network interface: its name, the provider of
// its configuration files, and the addressing record the platform fills on
// demand (PHAL::getEthernetAddress). The platform keeps them in a list in the
// order it adds them and owns them.
#pragma once

#include "base/GfString.h"
#include "kv/net/IpConfig.h"
#include "kv/net/NetworkFiles.h"

#include <memory>

class NetworkInterface {
public:
    // kind: 0 for the wired interface. files may be null.
    NetworkInterface(const char* name, std::unique_ptr<NetworkFiles> files, int kind);
    ~NetworkInterface();
    NetworkInterface(const NetworkInterface&) = delete;
    NetworkInterface& operator=(const NetworkInterface&) = delete;

    const char* getName() const { return m_name.c_str(); }
    NetworkFiles* getFiles() const { return m_files.get(); }
    // Zero-filled at creation; an empty address text means not read yet.
    IpConfig& getIpConfig() { return *m_ipConfig; }
    int getKind() const { return m_kind; }
    int getState() const { return m_state; }
    void setState(int state) { m_state = state; }
    bool isPresent() const { return m_present != 0; }
    void setPresent(bool present) { m_present = present ? 1 : 0; }

private:
    int m_state = 0;
    std::unique_ptr<IpConfig> m_ipConfig;
    std::unique_ptr<NetworkFiles> m_files;
    GfString m_name;
    int m_present = 0;
    int m_kind;
};
