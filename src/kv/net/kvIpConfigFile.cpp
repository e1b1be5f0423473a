#include "kv/net/kvIpConfigFile.h"

#include "kv/kvLog.h"
#include "kv/net/NetworkFiles.h"
#include "kv/net/kvNetFile.h"

#include <cstring>
#include <string>

namespace {

KvLogger* logger()
{
    static KvLogger* const log = kvLogGetLogger("comps.kv");
    return log;
}

// 0 and the value in field; -1 and an empty field when the key is missing or
// the value does not fit.
int lookUp(const char* path, const char* interfaceName, const char* key, char* field, size_t size)
{
    field[0] = '\0';
    std::string value;
    if (!key || kvIfcfgKeyGet(path, interfaceName, key, &value) != 0)
        return -1;
    if (value.size() >= size) {
        kvLogError(logger(), "kvIpConfigFileRead: value of %s in %s longer than %zu characters, refused", key,
            path ? path : "(null)", size - 1);
        return -2;
    }
    std::memcpy(field, value.c_str(), value.size() + 1);
    return 0;
}

} // namespace

int kvIpConfigFileRead(IpConfig* out, const char* interfaceName, NetworkFiles* files)
{
    if (!out || !files)
        return -1;
    const char* ifcfg = files->getInterfaceFile();
    const char* network = files->getNetworkFile();
    std::string boot;
    if (files->getBootProtoKey() && kvIfcfgKeyGet(ifcfg, interfaceName, files->getBootProtoKey(), &boot) == 0
        && boot.compare(0, 6, "STATIC") == 0)
        return -1;
    int r = 0;
    if (lookUp(ifcfg, interfaceName, files->getIpAddrKey(), out->ipAddress, sizeof out->ipAddress) == -2)
        r = -1;
    if (lookUp(ifcfg, interfaceName, files->getNetmaskKey(), out->netmask, sizeof out->netmask) == -2)
        r = -1;
    int gateway = lookUp(ifcfg, interfaceName, files->getGatewayKey(), out->gateway, sizeof out->gateway);
    if (gateway == -1)
        gateway = lookUp(network, interfaceName, files->getGatewayKey(), out->gateway, sizeof out->gateway);
    if (gateway == -2)
        r = -1;
    if (lookUp(network, interfaceName, files->getHostnameKey(), out->hostname, sizeof out->hostname) != 0)
        r = -1;
    return r;
}
