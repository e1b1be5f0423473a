// The IPv4 addressing of one network interface, as the setup pages, the
// platform and the telnet command line exchange it with kvIpConfigGet and
// kvIpConfigSet. A plain record owned by the caller; all texts are
// zero-terminated, and an empty address, netmask or gateway means "not set".
#pragma once

#include <cstdint>

struct IpConfig {
    char hostname[128];
    char ipAddress[128]; // dotted
    char netmask[128]; // dotted
    char gateway[128]; // dotted; empty: none
    uint8_t dhcp; // 1: address from DHCP, 0: static
};
