#include "kv/kvBase64.h"

#include "kv/kvLog.h"

#include <cstring>

namespace {

constexpr char c_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

uint32_t encode(char* out, const char* text, bool pad)
{
    if (!out)
        return 0;
    const auto* in = reinterpret_cast<const uint8_t*>(text ? text : "");
    uint32_t left = uint32_t(std::strlen(text ? text : ""));
    uint32_t written = 0;
    for (; left > 0; in += 3) {
        uint32_t n = left < 3 ? left : 3;
        uint32_t significant = kvBase64EncodeQuantum(out + written, in, n);
        written += pad ? 4 : significant;
        left -= n;
    }
    out[written] = '\0';
    return written;
}

} // namespace

uint32_t kvBase64EncodeQuantum(char out[4], const uint8_t* in, uint32_t n)
{
    bool whole = n != 1 && n != 2;
    uint8_t b0 = in[0];
    uint8_t b1 = n == 1 ? 0 : in[1];
    uint8_t b2 = whole ? in[2] : 0;
    out[0] = c_alphabet[b0 >> 2];
    out[1] = c_alphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
    out[2] = n == 1 ? '=' : c_alphabet[((b1 & 0x0f) << 2) | (b2 >> 6)];
    out[3] = whole ? c_alphabet[b2 & 0x3f] : '=';
    return whole ? 4 : n + 1;
}

uint32_t kvBase64Encode(char* out, const char* text)
{
    return encode(out, text, true);
}

uint32_t kvBase64EncodeLen(char* out, const char* text)
{
    return encode(out, text, false);
}

int kvBase64DecodeChar(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return c == '=' ? -1 : -2;
}

uint32_t kvBase64Decode(uint8_t* out, const char* text)
{
    if (!out)
        return 0;
    out[0] = '\0';
    if (!text)
        return 0;
    size_t length = std::strlen(text);
    uint8_t* o = out;
    for (size_t g = 0; g < length; g += 4) {
        int d[4];
        for (size_t k = 0; k < 4; ++k)
            d[k] = g + k < length ? kvBase64DecodeChar(text[g + k]) : -1;
        if (d[0] < 0 || d[1] < 0) {
            kvLogError(kvLogGetLogger("comps.kv"), "kvBase64Decode: invalid group at offset %zu", g);
            break;
        }
        // A pad or stray character in the last two places contributes no bits.
        int d2 = d[2] < 0 ? 0 : d[2];
        int d3 = d[3] < 0 ? 0 : d[3];
        o[0] = uint8_t((d[0] << 2) | (d[1] >> 4));
        o[1] = uint8_t((d[1] << 4) | (d2 >> 2));
        o[2] = uint8_t((d2 << 6) | d3);
        o += 3;
        *o = '\0';
    }
    return uint32_t(std::strlen(reinterpret_cast<const char*>(out)));
}
