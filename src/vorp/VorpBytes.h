// Big-endian field access for Vorp frames: every multi-byte field on the wire
// is most significant byte first, whatever the host.
#pragma once

#include "kv/KvMsg.h"

#include <cstdint>

namespace vorp {

inline uint16_t get16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

inline uint32_t get32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

inline void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The 8-bit sum that closes every frame.
inline uint8_t sum8(const uint8_t* p, unsigned count)
{
    unsigned s = 0;
    for (unsigned i = 0; i < count; ++i)
        s += p[i];
    return uint8_t(s);
}

// The message id of a queued Vorp frame (frame bytes 18 and 19); 0, which
// no message carries, when the message is too short to have one.
inline uint16_t messageIdOf(const KvMsg* msg)
{
    if (!msg || msg->getLength() < 20)
        return 0;
    return get16(reinterpret_cast<const uint8_t*>(msg->getData()) + 18);
}

// The command of a queued Vorp frame (frame bytes 20 and 21); 0 when the
// message is too short to have one.
inline uint16_t commandOf(const KvMsg* msg)
{
    if (!msg || msg->getLength() < 22)
        return 0;
    return get16(reinterpret_cast<const uint8_t*>(msg->getData()) + 20);
}

} // namespace vorp
