/*
 * Builds the interface file path once, at construction, for getInterfaceFile to hand out.
 */
#include "kv/net/QELNetworkFiles.h"

#include "kv/net/kvNetFile.h"

QELNetworkFiles::QELNetworkFiles(const char* interfaceName)
{
    kvNetInterfacePath(m_interfaceFile, sizeof m_interfaceFile, "/etc/sysconfig/network-scripts/ifcfg-", interfaceName,
        "QELNetworkFiles::QELNetworkFiles");
}
