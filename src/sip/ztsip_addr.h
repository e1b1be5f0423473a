// The SIP stack's address record (16 bytes): family (1 IPv4, 2 IPv6), port
// in host order, a spare word and the IPv4 address in network order. Only
// family 1 reaches the operating system.
#pragma once

#include <cstdint>

struct ztsip_addr {
    uint32_t family;
    uint16_t port;
    uint32_t word;
    uint32_t ipv4;
};
