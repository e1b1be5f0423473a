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
    // Both texts end at their terminating zero (or an earlier one), which is
    // never a digit or white space, so no walk below passes it.
    const wchar_t* pa = a.c_str();
    const wchar_t* pb = b.c_str();
    for (;; ++pa, ++pb) {
        while (std::iswspace(static_cast<wint_t>(*pa)))
            ++pa;
        while (std::iswspace(static_cast<wint_t>(*pb)))
            ++pb;
        wchar_t ca = *pa, cb = *pb;
        if (isDigit(ca) && isDigit(cb)) {
            int result = (ca == L'0' || cb == L'0') ? compareFraction(pa, pb) : compareInteger(pa, pb);
            if (result != 0)
                return result;
        }
        if (ca == 0 && cb == 0)
            return 0;
        if (foldCase) {
            ca = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ca)));
            cb = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(cb)));
        }
        if (code(ca) != code(cb))
            return code(ca) < code(cb) ? -1 : 1;
    }
}
