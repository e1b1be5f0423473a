// The platform's layout for one wired interface: the standard names, with the
// interface file "/etc/sysconfig/network-scripts/ifcfg-" + the interface name
// held in a 64-byte text. A name that does not fit (or is not an interface
// name) is refused with an error: the object then has no interface file.
#pragma once

#include "kv/net/RedHatNetworkFiles.h"

class QELNetworkFiles : public RedHatNetworkFiles {
public:
    static constexpr int c_pathSize = 64;

    explicit QELNetworkFiles(const char* interfaceName);

    const char* getInterfaceFile() const override { return m_interfaceFile[0] ? m_interfaceFile : nullptr; }

private:
    char m_interfaceFile[c_pathSize] = {};
};
