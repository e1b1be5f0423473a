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
    for (int k = 0; k < 64; ++k)
        t[uint8_t(c_alphabet[k])] = int8_t(k);
    t['='] = c_pad;
    return t;
}
constexpr std::array<int8_t, 256> c_decode = makeDecodeTable();

} // namespace

std::size_t base64detail::encode(std::string_view in, char* out)
{
    const auto* p = reinterpret_cast<const uint8_t*>(in.data());
    std::size_t n = in.size();
    char* o = out;
    for (; n >= 3; p += 3, n -= 3, o += 4) {
        uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        o[0] = c_alphabet[v >> 18];
        o[1] = c_alphabet[(v >> 12) & 63];
        o[2] = c_alphabet[(v >> 6) & 63];
        o[3] = c_alphabet[v & 63];
    }
    if (n > 0) {
        uint32_t v = uint32_t(p[0]) << 16 | (n == 2 ? uint32_t(p[1]) << 8 : 0);
        o[0] = c_alphabet[v >> 18];
        o[1] = c_alphabet[(v >> 12) & 63];
        o[2] = n == 2 ? c_alphabet[(v >> 6) & 63] : '=';
        o[3] = '=';
        o += 4;
    }
    return std::size_t(o - out);
}

std::size_t base64detail::decode(std::string_view in, char* out)
{
    if (in.empty())
        return 0;
    if (in.size() % 4 != 0) {
        Logger::Instance()->Log(
            LogCat::Misc, LogLevel::Error, "base64Decode: length %zu is not a multiple of 4", in.size());
        return 0;
    }
    char* o = out;
    for (std::size_t g = 0; g < in.size(); g += 4) {
        int8_t d[4];
        for (int k = 0; k < 4; ++k)
            d[k] = c_decode[uint8_t(in[g + k])];
        bool last = g + 4 == in.size();
        int bytes = 3;
        if (last && d[3] == c_pad)
            bytes = d[2] == c_pad ? 1 : 2;
        for (int k = 0; k < 4; ++k) {
            if (d[k] == c_invalid || (d[k] == c_pad && k <= bytes)) {
                Logger::Instance()->Log(LogCat::Misc, LogLevel::Error,
                    "base64Decode: invalid character at offset %zu, nothing decoded", g + k);
                return 0;
            }
        }
        uint32_t v = uint32_t(d[0]) << 18 | uint32_t(d[1]) << 12 | uint32_t(bytes >= 2 ? d[2] : 0) << 6
            | uint32_t(bytes == 3 ? d[3] : 0);
        o[0] = char(v >> 16);
        if (bytes >= 2)
            o[1] = char(v >> 8);
        if (bytes == 3)
            o[2] = char(v);
        o += bytes;
    }
    return std::size_t(o - out);
}
