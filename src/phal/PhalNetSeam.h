// FIXME: interim stand-ins for the network unit of the operating-system layer
// (the addressing record IpConfig, the NetworkFiles providers and
// kvIpConfigGet). They live in their own namespace so that they cannot
// collide with the real ones; the platform switches to those once they land.
// ipConfigGet only reads the interface (ioctl requests on a datagram socket).
#pragma once

#include <cstdint>

namespace phalnet {

struct IpConfig {
    char hostname[128];
    char ipAddress[128];
    char netmask[128];
    char gateway[128];
    uint8_t dhcp;
};
static_assert(sizeof(IpConfig) == 513, "the interface record's buffer holds one IpConfig");

// The provider of an interface's configuration file names.
class NetworkFiles {
public:
    virtual ~NetworkFiles() = default;
};

// 0, or -1 when the host name, the address or the netmask could not be read
// (what could be read is filled).
int ipConfigGet(IpConfig* out, const char* interfaceName, NetworkFiles* files);

} // namespace phalnet
