/*
 * Converts between text and numbers, and searches, cuts and cleans strings. toUInt and toInt share
 * parseInteger, which works in unsigned 64 bits and differs for them only in accepting a sign.
 * fromUInt and fromInt share printMagnitude, which takes the sign apart from the digits. Failures
 * are reported through ok, an empty or false result, or a log line, not by an exception of these
 * functions' own.
 */
#include "base/GfStringOps.h"

#include "base/Logger.h"

#include <cstdlib>
#include <cstring>
#include <regex.h>
#include <string_view>

const char c_NumberConvert[] = "0123456789ABCDEF";

namespace GfStringOps {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

const GfString null;

namespace {

    // The characters a reader looks at: up to the length or the first zero byte.
    std::string_view readable(const GfString& text)
    {
        std::string_view all(text.data(), text.size());
        // Without a zero byte find returns npos, and substr then takes the whole text.
        return all.substr(0, all.find('\0'));
    }

    // Shared by toUInt and toInt; unsigned arithmetic so that overflow wraps.
    uint64_t parseInteger(const GfString& text, bool* ok, int base, bool allowSign)
    {
        std::string_view s = readable(text);
        std::size_t i = 0;
        while (i < s.size() && s[i] == ' ')
            ++i;
        bool negative = false;
        if (allowSign && i < s.size() && (s[i] == '-' || s[i] == '+')) {
            negative = s[i] == '-';
            ++i;
        }
        uint64_t value = 0;
        std::size_t digits = 0;
        for (; i < s.size(); ++i, ++digits) {
            int d = hexDigitValue(s[i]);
            if (d < 0)
                break;
            // With base 16, "1F" gives 1 * 16 + 15 = 31. The base only multiplies and does not
            // limit the digits: "1F" in base 10 gives 25.
            value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        }
        // Trailing characters fail the check but keep the value: "12 " returns 12 with ok false.
        if (ok)
            *ok = digits > 0 && i == s.size();
        // The negative value is the 64-bit two's complement, which toInt's cast turns back into a
        // signed number.
        return negative ? 0 - value : value;
    }

    GfString& printMagnitude(GfString& out, uint32_t magnitude, bool negative, int radix, const char* caller)
    {
        if (radix < 2 || radix > 16) {
            if (radix < 2)
                Logger::Instance()->Log(LogCat::Misc, LogLevel::Error,
                    "GfStringOps::%s radix %d below 2, printing in radix 10", caller, radix);
            radix = 10;
        }
        // Radix 2 needs the most room: 32 digits and a sign, 33 characters.
        char digits[40];
        char* end = digits + sizeof(digits);
        char* p = end;
        const auto r = static_cast<uint32_t>(radix);
        // Digits come out lowest first and are therefore stored from the end backwards: 26 in
        // radix 16 gives "A", then "1", read as "1A". Testing after the first digit makes 0 print
        // as "0".
        do {
            *--p = c_NumberConvert[magnitude % r];
            magnitude /= r;
        } while (magnitude != 0);
        if (negative)
            *--p = '-';
        out.assign(p, static_cast<std::size_t>(end - p));
        return out;
    }

} // namespace

bool isNumeric(const GfString& text)
{
    for (char c : readable(text)) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

uint64_t toUInt(const GfString& text, bool* ok, int base)
{
    return parseInteger(text, ok, base, false);
}

int64_t toInt(const GfString& text, bool* ok, int base)
{
    return static_cast<int64_t>(parseInteger(text, ok, base, true));
}

double toDouble(const GfString& text, bool* ok)
{
    std::string_view s = readable(text);
    const char* start = text.c_str();
    char* end = nullptr;
    double value = std::strtod(start, &end);
    // strtod skips leading white space itself and stops at the first zero byte, where s ends too.
    // So " 1.5" is read whole, while "1.5 " sets ok to false and still returns 1.5.
    if (ok)
        *ok = !s.empty() && end == start + s.size();
    return value;
}

bool matchesRegex(const GfString& text, const GfString& pattern)
{
    regex_t expression;
    // Only a yes or no is wanted, so REG_NOSUB spares recording where the match lies.
    int rc = regcomp(&expression, pattern.c_str(), REG_EXTENDED | REG_NOSUB);
    if (rc != 0) {
        char reason[128];
        regerror(rc, &expression, reason, sizeof(reason));
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Error, "GfStringOps::matchesRegex pattern [%s] rejected: %s",
            pattern.c_str(), reason);
        return false;
    }
    // The expression is compiled anew on every call and must be released here, after a successful
    // regcomp, whether or not it matched.
    bool matched = regexec(&expression, text.c_str(), 0, nullptr, 0) == 0;
    regfree(&expression);
    return matched;
}

GfString& hexWord(GfString& out, uint16_t value)
{
    char digits[4];
    // Filled from the lowest digit up to a fixed width of four, so leading zeros stay: 0x1AF
    // becomes "01AF".
    for (int i = 3; i >= 0; --i) {
        digits[i] = c_NumberConvert[value & 0xF];
        value = static_cast<uint16_t>(value >> 4);
    }
    out.assign(digits, sizeof(digits));
    return out;
}

GfString& fromUInt(GfString& out, uint32_t value, int radix)
{
    return printMagnitude(out, value, false, radix, "fromUInt");
}

GfString& fromInt(GfString& out, int32_t value, int radix)
{
    // Negated in unsigned arithmetic so that the most negative value prints.
    const bool negative = value < 0;
    // For -2147483648 this gives 2147483648, which fits in 32 unsigned bits but not in int32_t.
    const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return printMagnitude(out, magnitude, negative, radix, "fromInt");
}

std::size_t trimLeading(GfString& text, char c)
{
    // When the text holds nothing but c, the search returns npos and erase removes everything.
    text.erase(0, text.find_first_not_of(c));
    return text.size();
}

std::size_t eraseThrough(GfString& text, const GfString& separator)
{
    if (separator.empty())
        return text.size();
    // "a=b=c" with "=" becomes "b=c"; only the first separator counts.
    auto at = text.find(separator);
    if (at == GfString::npos)
        text.clear();
    else
        text.erase(0, at + separator.size());
    return text.size();
}

GfString textBefore(const GfString& text, const GfString& separator)
{
    if (separator.empty())
        return GfString();
    auto at = text.find(separator);
    if (at == GfString::npos)
        return GfString();
    return text.substr(0, at);
}

void sanitizeFilename(char* name)
{
    static constexpr char reserved[] = ";=+<>|\"[]\\/':*?,";
    static_assert(sizeof(reserved) - 1 == 16);
    if (!name)
        return;
    // Only a digit in first place is replaced: "12:30" becomes "_2_30".
    if (*name >= '0' && *name <= '9')
        *name = '_';
    for (char* p = name; *p; ++p) {
        // strchr would also find the terminating zero, but the loop ends before passing it one.
        if (std::strchr(reserved, *p))
            *p = '_';
    }
}

} // namespace GfStringOps
