/*
 * Converts byte strings to Base64 text and back, three bytes to four characters at a time. The
 * decode table is computed from the encoder's alphabet at compile time, so the two directions
 * cannot drift apart. Decoding gives an empty string for empty input and for malformed input
 * alike; only the log tells them apart.
 */
#include "base/Base64.h"

#include "base/Logger.h"

#include <array>
#include <cstdint>

namespace {

constexpr char c_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t c_pad = -1;
constexpr int8_t c_invalid = -2;

constexpr std::array<int8_t, 256> makeDecodeTable()
{
    std::array<int8_t, 256> t {};
    t.fill(c_invalid);
    // Stops at 64, so the alphabet's terminating zero stays invalid.
    for (int k = 0; k < 64; ++k)
        t[uint8_t(c_alphabet[k])] = int8_t(k);
    t['='] = c_pad;
    return t;
}
constexpr std::array<int8_t, 256> c_decode = makeDecodeTable();

} // namespace

GfString base64Encode(const GfString& in)
{
    // Rounds up to whole groups: 4 bytes give 8 characters.
    GfString text((in.size() + 2) / 3 * 4, '\0');
    const auto* p = reinterpret_cast<const uint8_t*>(in.data());
    std::size_t n = in.size();
    char* o = text.data();
    for (; n >= 3; p += 3, n -= 3, o += 4) {
        uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        o[0] = c_alphabet[v >> 18];
        o[1] = c_alphabet[(v >> 12) & 63];
        o[2] = c_alphabet[(v >> 6) & 63];
        o[3] = c_alphabet[v & 63];
    }
    if (n > 0) {
        // Missing bytes count as zero bits: the single byte 0x4D gives indexes 19 and 16, so
        // "TQ==".
        uint32_t v = uint32_t(p[0]) << 16 | (n == 2 ? uint32_t(p[1]) << 8 : 0);
        o[0] = c_alphabet[v >> 18];
        o[1] = c_alphabet[(v >> 12) & 63];
        o[2] = n == 2 ? c_alphabet[(v >> 6) & 63] : '=';
        o[3] = '=';
    }
    return text;
}

GfString base64Decode(const GfString& in)
{
    if (in.empty())
        return {};
    if (in.size() % 4 != 0) {
        Logger::Instance()->Log(
            LogCat::Misc, LogLevel::Error, "base64Decode: length %zu is not a multiple of 4", in.size());
        return {};
    }
    GfString bytes(in.size() / 4 * 3, '\0');
    char* o = bytes.data();
    for (std::size_t g = 0; g < in.size(); g += 4) {
        int8_t d[4];
        for (int k = 0; k < 4; ++k)
            d[k] = c_decode[uint8_t(in[g + k])];
        int count = 3;
        // Elsewhere count stays 3, which makes the check below refuse a pad in any earlier group.
        if (g + 4 == in.size() && d[3] == c_pad)
            count = d[2] == c_pad ? 1 : 2;
        // Pads are allowed only after the group's count of bytes.
        for (int k = 0; k < 4; ++k) {
            // "TQ==" has count 1, so pads may stand at 2 and 3; "T===" fails at position 1.
            if (d[k] == c_invalid || (d[k] == c_pad && k <= count)) {
                Logger::Instance()->Log(LogCat::Misc, LogLevel::Error,
                    "base64Decode: invalid character at offset %zu, nothing decoded", g + k);
                return {};
            }
        }
        // Pads are replaced by zero, since a negative table value would set all the higher bits.
        uint32_t v = uint32_t(d[0]) << 18 | uint32_t(d[1]) << 12 | uint32_t(count >= 2 ? d[2] : 0) << 6
            | uint32_t(count == 3 ? d[3] : 0);
        o[0] = char(v >> 16);
        if (count >= 2)
            o[1] = char(v >> 8);
        if (count == 3)
            o[2] = char(v);
        o += count;
    }
    bytes.resize(std::size_t(o - bytes.data()));
    return bytes;
}
