// Helpers on GfString: reading numbers out of configuration values, command
// parameters and URLs, printing numbers in a radix, matching a POSIX extended
// regular expression and cutting texts at a separator.
//
// The readers look at the characters up to the string's length or its first
// zero byte, whichever comes first, as the texts often come from C buffers.
#pragma once

#include "base/GfString.h"

#include <cstddef>
#include <cstdint>

// Digits of every number-to-text helper (upper case).
extern const char c_NumberConvert[];

namespace GfStringOps {

// A process-wide empty string for look-ups that return a reference.
extern const GfString null;

// The value of 0-9, A-F or a-f; -1 for any other character.
int hexDigitValue(char c);

// True when the text is empty or holds only the digits 0 to 9.
bool isNumeric(const GfString& text);

// Reads an integer: leading blanks (spaces only), for toInt one "-" or "+",
// then digits 0-9, A-F, a-f whatever the base (a digit not below the base is
// still taken), wrapping in 64 bits. *ok (when given) tells whether at least
// one digit was read and nothing but the end followed.
uint64_t toUInt(const GfString& text, bool* ok, int base);
int64_t toInt(const GfString& text, bool* ok, int base);

// strtod of the text; *ok tells whether the text was not empty and read whole.
double toDouble(const GfString& text, bool* ok);

// Whether the POSIX extended expression matches anywhere in the text; false
// when the pattern does not compile.
bool matchesRegex(const GfString& text, const GfString& pattern);

// The printers replace out's content and return it.
GfString& hexWord(GfString& out, uint16_t value);
// Radix 2 to 16; anything else is taken as 10.
GfString& fromUInt(GfString& out, uint32_t value, int radix);
GfString& fromInt(GfString& out, int32_t value, int radix);

// Removes every leading c; returns the new length.
std::size_t trimLeading(GfString& text, char c);
// Keeps what follows the first separator (empty when there is none or nothing
// follows it; an empty separator keeps all); returns the new length.
std::size_t eraseThrough(GfString& text, const GfString& separator);
// The text before the first separator; empty when there is none or the
// separator is empty.
GfString textBefore(const GfString& text, const GfString& separator);

// In place on a C string: a leading digit and every character that file
// systems or shells treat specially become "_".
void sanitizeFilename(char* name);

} // namespace GfStringOps
