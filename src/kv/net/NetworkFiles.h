// The names of the network configuration files and of their keys, as the
// platform's own network scripts read them: the system network file, one
// interface file per interface ("ifcfg"), the DHCP server's pid file. The
// unit's readers and writers (kvNetFile.h, kvIpConfig.h) take every file path
// and key from one of these objects, so another distribution's layout is one
// more subclass.
//
// Keys include their "=", so that a key is also the text a line must begin
// with. A getter returns null where the implementation has no such file or
// key; the base returns null from all of them. Objects are immutable after
// construction and may be shared between threads.
#pragma once

class NetworkFiles {
public:
    virtual ~NetworkFiles() = default;

    virtual const char* getDhcpPidFile() const { return nullptr; }
    virtual const char* getNetworkFile() const { return nullptr; }
    // Names "eth0"; the path rule (kvNetPathForInterface) puts the interface's
    // own name in its place.
    virtual const char* getInterfaceFile() const { return nullptr; }
    virtual const char* getHostnameKey() const { return nullptr; }
    // Only used when there is no host-name key: the whole file is the name.
    virtual const char* getHostnameFile() const { return nullptr; }
    virtual const char* getBootProtoKey() const { return nullptr; }
    virtual const char* getDhcpValue() const { return nullptr; }
    virtual const char* getStaticValue() const { return nullptr; }
    virtual const char* getIpAddrKey() const { return nullptr; }
    virtual const char* getNetmaskKey() const { return nullptr; }
    virtual const char* getBroadcastKey() const { return nullptr; }
    virtual const char* getNetworkKey() const { return nullptr; }
    virtual const char* getGatewayKey() const { return nullptr; }
    virtual const char* getGatewayDevKey() const { return nullptr; }
};
