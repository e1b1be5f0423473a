#include "vorp/VorpBlink.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t c_protocolAt = 0;
constexpr size_t c_systemAt = 11;
constexpr size_t c_commandAt = 20;
constexpr size_t c_statusAt = 23;
constexpr size_t c_textAt = 34;
constexpr uint16_t c_blinkCommand = 0x0502;

// The NUL-terminated text at offset, at most limit characters; false when
// its NUL lies beyond the datagram. offset moves past the NUL.
bool text(const uint8_t* bytes, size_t size, size_t& offset, size_t limit, std::string* out)
{
    if (offset >= size)
        return false;
    const void* end = std::memchr(bytes + offset, 0, size - offset);
    if (!end)
        return false;
    const size_t length = size_t(static_cast<const uint8_t*>(end) - (bytes + offset));
    if (out)
        out->assign(reinterpret_cast<const char*>(bytes + offset), length < limit ? length : limit);
    offset += length + 1;
    return true;
}

} // namespace

VorpBlink::Result VorpBlink::parse(const uint8_t* bytes, size_t size, VorpBlink& out)
{
    if (!bytes || size < c_minimumSize)
        return Result::TooShort;
    // Bytes past the datagram read as 0, as from a cleared receive buffer.
    const auto at0 = [&](size_t i) -> uint8_t { return i < size ? bytes[i] : 0; };
    const uint16_t command = uint16_t(at0(c_commandAt) << 8 | at0(c_commandAt + 1));
    if (at0(c_protocolAt) != 2 || command != c_blinkCommand)
        return Result::NotABlink;
    out.systemNumber = uint16_t(at0(c_systemAt) << 8 | at0(c_systemAt + 1));
    if (!(at0(c_statusAt) & c_extendedBit))
        return Result::Plain;
    size_t at = c_textAt;
    if (!text(bytes, size, at, SIZE_MAX, nullptr))
        return Result::Extended;
    at += 2;
    if (at + 6 > size)
        return Result::Extended;
    char mac[18];
    std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[at], bytes[at + 1], bytes[at + 2],
        bytes[at + 3], bytes[at + 4], bytes[at + 5]);
    out.mac = mac;
    at += 6;
    std::string host, model;
    if (text(bytes, size, at, c_textLimit, &host)) {
        out.host = host;
        if (text(bytes, size, at, c_textLimit, &model))
            out.model = model;
    }
    return Result::Extended;
}
