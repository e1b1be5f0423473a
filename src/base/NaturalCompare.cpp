#include "base/NaturalCompare.h"

#include <cstdint>
#include <cwctype>

namespace {

// Only ASCII digits form runs, whole characters tested: a character that
// merely shares a digit's low byte (U+0430 and '0') must not continue a run.
bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

uint32_t code(wchar_t c)
{
    return static_cast<uint32_t>(c);
}

// ASCII answers without the library call: a sort compares the same few
// characters millions of times. The program keeps the "C" locale, whose
// answers for ASCII these are; the library decides for everything else.
bool isSpace(wchar_t c)
{
    if (code(c) < 0x80)
        return c == L' ' || (c >= L'\t' && c <= L'\r');
    return std::iswspace(static_cast<wint_t>(c));
}

wchar_t upper(wchar_t c)
{
    if (code(c) < 0x80)
        return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - (L'a' - L'A')) : c;
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

// Digit by digit, the shorter run first when one is a prefix of the other.
int compareFraction(const wchar_t* a, const wchar_t* b)
{
    for (;; ++a, ++b) {
        const bool da = isDigit(*a), db = isDigit(*b);
        if (!da)
            return db ? -1 : 0;
        if (!db)
            return 1;
        if (*a != *b)
            return *a < *b ? -1 : 1;
    }
}

// The longer run is greater; runs of one length go by their first different digit.
int compareInteger(const wchar_t* a, const wchar_t* b)
{
    int bias = 0;
    for (;; ++a, ++b) {
        const bool da = isDigit(*a), db = isDigit(*b);
        if (!da)
            return db ? -1 : bias;
        if (!db)
            return 1;
        if (bias == 0 && *a != *b)
            bias = *a < *b ? -1 : 1;
    }
}

} // namespace

int naturalCompare(const GfWideString& a, const GfWideString& b, bool foldCase)
{
    return naturalCompare(a.c_str(), b.c_str(), foldCase);
}

int naturalCompare(const wchar_t* pa, const wchar_t* pb, bool foldCase)
{
    // Both texts end at their terminating zero (or an earlier one), which is
    // never a digit or white space, so no walk below passes it.
    for (;; ++pa, ++pb) {
        // The same character, when it is no digit, space or end, is equal
        // folded or not: step over a common prefix without the tests below.
        while (*pa == *pb && *pa != 0 && !isDigit(*pa) && !isSpace(*pa)) {
            ++pa;
            ++pb;
        }
        while (isSpace(*pa))
            ++pa;
        while (isSpace(*pb))
            ++pb;
        wchar_t ca = *pa, cb = *pb;
        if (isDigit(ca) && isDigit(cb)) {
            int result = (ca == L'0' || cb == L'0') ? compareFraction(pa, pb) : compareInteger(pa, pb);
            if (result != 0)
                return result;
            // Runs that compare equal hold the same digits, and every rest of
            // them would compare equal too: step over them at once.
            while (isDigit(pa[1])) {
                ++pa;
                ++pb;
            }
            continue;
        }
        if (ca == 0 && cb == 0)
            return 0;
        if (foldCase) {
            ca = upper(ca);
            cb = upper(cb);
        }
        if (code(ca) != code(cb))
            return code(ca) < code(cb) ? -1 : 1;
    }
}

NaturalKey naturalKey(const wchar_t* text, bool foldCase)
{
    std::uint8_t bytes[16] = {};
    std::size_t n = 0;
    bool usable = true;
    const wchar_t* p = text;
    // Every byte written holds what naturalCompare would compare at that
    // point; a full key just leaves the rest to the texts.
    while (n < sizeof bytes) {
        const wchar_t c = *p;
        if (c == 0) {
            bytes[n++] = 0;
            break;
        }
        if (code(c) >= 0x80 || isSpace(c) || c == L'0') {
            usable = false;
            break;
        }
        if (isDigit(c)) {
            // Against a character the run's first digit compares, and '0'
            // stands on the same side of every character that is no digit.
            std::size_t length = 0;
            while (isDigit(p[length]))
                ++length;
            if (length > 0xFF) {
                usable = false;
                break;
            }
            bytes[n++] = '0';
            if (n < sizeof bytes)
                bytes[n++] = static_cast<std::uint8_t>(length);
            for (std::size_t i = 0; i < length && n < sizeof bytes; ++i)
                bytes[n++] = static_cast<std::uint8_t>(p[i]);
            p += length;
            continue;
        }
        bytes[n++] = static_cast<std::uint8_t>(foldCase ? upper(c) : c);
        ++p;
    }
    NaturalKey key;
    for (std::size_t i = 0; i < 8; ++i) {
        key.high = (key.high << 8) | bytes[i];
        key.low = (key.low << 8) | bytes[8 + i];
    }
    key.usable = usable;
    return key;
}
