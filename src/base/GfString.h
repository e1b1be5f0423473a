// The program's strings: GfString holds bytes (8-bit text, UTF-8 where it
// matters), GfWideString 32-bit characters (button texts, data tables).
// Code names these aliases only, never std::string, so that the allocator can
// change here alone: both live on the block heap (GfAlloc).
#pragma once

#include "base/GfAlloc.h"

#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == 4, "GfWideString needs 32-bit characters");

using GfString = std::basic_string<char, std::char_traits<char>, GfAlloc<char>>;
using GfWideString = std::basic_string<wchar_t, std::char_traits<wchar_t>, GfAlloc<wchar_t>>;

// The operating-system layer below speaks std::string (paths, numbers): these
// compare and join the two without a copy through the caller. A std::string
// becomes a GfString explicitly, GfString(text).
inline bool operator==(const GfString& a, const std::string& b)
{
    return std::string_view(a) == std::string_view(b);
}

inline GfString operator+(GfString a, const std::string& b)
{
    a += b;
    return a;
}
