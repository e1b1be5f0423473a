// Natural order of wide texts, for sorting table rows so that item9 comes
// before item10: white space is skipped, runs of digits compare as numbers
// (a run that starts with 0 compares digit by digit, as the part of a number
// after its point), everything else character by character.
#pragma once

#include "base/GfString.h"

// -1, 0 or 1 as a sorts before, equal to or after b. With foldCase, letters
// compare by their upper-case forms.
int naturalCompare(const GfWideString& a, const GfWideString& b, bool foldCase);
// The same on zero-terminated texts (a sort that fetched its texts once).
int naturalCompare(const wchar_t* a, const wchar_t* b, bool foldCase);
