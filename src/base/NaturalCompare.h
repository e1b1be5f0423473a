// Natural order of wide texts, for sorting table rows so that item9 comes
// before item10: white space is skipped, runs of digits compare as numbers
// (a run that starts with 0 compares digit by digit, as the part of a number
// after its point), everything else character by character.
#pragma once

#include "base/GfString.h"

#include <cstdint>

// -1, 0 or 1 as a sorts before, equal to or after b. With foldCase, letters
// compare by their upper-case forms.
int naturalCompare(const GfWideString& a, const GfWideString& b, bool foldCase);
// The same on zero-terminated texts (a sort that fetched its texts once).
int naturalCompare(const wchar_t* a, const wchar_t* b, bool foldCase);

// A text's start encoded so that comparing two keys, when both are usable and
// differ, gives naturalCompare's order without reading the texts: a sort
// compares keys first and the texts only when the keys tie. Plain ASCII
// characters (folded with foldCase) stand as themselves, each run of digits
// as '0', its length and its digits, the end as 0; a text whose start has
// white space, a character beyond ASCII or a run that begins with 0 (a
// fraction) has no usable key.
struct NaturalKey {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool usable = false;
};
NaturalKey naturalKey(const wchar_t* text, bool foldCase);
// -1, 0 or 1 as naturalCompare gives; 0 also when the keys cannot tell
// (unusable or equal), the texts then decide.
inline int naturalKeyCompare(const NaturalKey& a, const NaturalKey& b)
{
    if (!a.usable || !b.usable)
        return 0;
    if (a.high != b.high)
        return a.high < b.high ? -1 : 1;
    if (a.low != b.low)
        return a.low < b.low ? -1 : 1;
    return 0;
}
