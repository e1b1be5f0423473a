// The standard layout: "/etc/sysconfig/network" and
// "/etc/sysconfig/network-scripts/ifcfg-eth0" with the usual keys. The
// network unit's default object when a caller passes none.
#pragma once

#include "kv/net/NetworkFiles.h"

class RedHatNetworkFiles : public NetworkFiles {
public:
    const char* getDhcpPidFile() const override { return "/var/run/dhcpd.pid"; }
    const char* getNetworkFile() const override { return "/etc/sysconfig/network"; }
    const char* getInterfaceFile() const override { return "/etc/sysconfig/network-scripts/ifcfg-eth0"; }
    const char* getHostnameKey() const override { return "HOSTNAME="; }
    const char* getBootProtoKey() const override { return "BOOTPROTO="; }
    const char* getDhcpValue() const override { return "dhcp"; }
    const char* getStaticValue() const override { return "static"; }
    const char* getIpAddrKey() const override { return "IPADDR="; }
    const char* getNetmaskKey() const override { return "NETMASK="; }
    const char* getBroadcastKey() const override { return "BROADCAST="; }
    const char* getNetworkKey() const override { return "NETWORK="; }
    const char* getGatewayKey() const override { return "GATEWAY="; }
    const char* getGatewayDevKey() const override { return "GATEWAYDEV="; }

    // The unit's one default object.
    static RedHatNetworkFiles* defaultFiles();
};
