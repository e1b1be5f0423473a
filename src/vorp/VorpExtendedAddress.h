// A link-level address: 2 = IPv4 (4 bytes), 5 = IPv4 and UDP port (6 bytes,
// port big-endian), 4 and 6 = the discovery protocol's address records. In a
// message it travels as type byte, length byte, address bytes.
#pragma once

#include <cstdint>

struct VorpExtendedAddress {
    enum : uint32_t { Ipv4 = 2, DiscoveryA = 4, Ipv4Port = 5, DiscoveryB = 6 };
    static constexpr int c_maxLength = 16;

    uint32_t type = 0;
    uint8_t length = 0;
    uint8_t address[c_maxLength] = {};
};
