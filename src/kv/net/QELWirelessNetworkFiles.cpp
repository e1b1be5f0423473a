/*
 * Builds the wireless interface file path at construction; the other names are constants in the
 * class.
 */
#include "kv/net/QELWirelessNetworkFiles.h"

#include "kv/net/kvNetFile.h"

QELWirelessNetworkFiles::QELWirelessNetworkFiles(const char* interfaceName)
{
    kvNetInterfacePath(m_interfaceFile, sizeof m_interfaceFile, "/etc/sysconfig/network-scripts/ifcfg-", interfaceName,
        "QELWirelessNetworkFiles::QELWirelessNetworkFiles");
}
