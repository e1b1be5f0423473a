// The program's strings: GfString holds bytes (8-bit text, UTF-8 where it
// matters), GfWideString 32-bit characters (button texts, data tables).
// Code names these aliases only, never std::string, so that the allocator can
// change here alone.
#pragma once

#include <string>

static_assert(sizeof(wchar_t) == 4, "GfWideString needs 32-bit characters");

// The allocator becomes the block heap's (GfAlloc) once it exists.
using GfString = std::basic_string<char>;
using GfWideString = std::basic_string<wchar_t>;
