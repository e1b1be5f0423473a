// printf formatting for the conversions log lines use nearly always (%d %i %u
// %x %X %c %s %% with the l, ll and z sizes, no flags, width or precision),
// written straight into the line; any other format goes to vsnprintf. The
// text is the same as vsnprintf's, cut to size - 1 and terminated.
#pragma once

#include <cstdarg>
#include <cstddef>

// The length of the whole text (as vsnprintf), of which size - 1 at most
// was written.
int kvFormat(char* out, size_t size, const char* format, va_list args);
