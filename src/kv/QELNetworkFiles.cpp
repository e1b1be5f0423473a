#include "kv/QELNetworkFiles.h"

#include "kv/kvNetFile.h"

QELNetworkFiles::QELNetworkFiles(const char* interfaceName)
{
    kvNetInterfacePath(m_interfaceFile, sizeof m_interfaceFile, "/etc/sysconfig/network-scripts/ifcfg-", interfaceName,
        "QELNetworkFiles::QELNetworkFiles");
}
