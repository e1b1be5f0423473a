// Bytes as lower-case hexadecimal text, two digits a byte, as the test peers
// record the requests they receive.
#pragma once

#include <string>

inline std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
