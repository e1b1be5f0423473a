// The field parsers every command group reads its parameters with. Each takes
// a cursor into a NUL-terminated command text and advances it; none moves past
// the terminating NUL. A parser that consumes its ending character consumes
// the one that ended the field (normally the comma). Blanks are spaces only;
// "|" in a text stands for a newline; "#" starts a hexadecimal number.
#pragma once

#include "resources/PaletteData.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t c_cmdMaxText = 999;

uint16_t cmdParseWord(const char*& cursor);
int32_t cmdParseInt(const char*& cursor);
// Skips blanks and commas first; true when a digit was read (else *out = 0).
bool cmdParseOptionalWord(uint16_t* out, const char*& cursor);
// Optional words until one reads no digit; at most `capacity` (999).
std::size_t cmdParseWordList(uint16_t* out, std::size_t capacity, const char*& cursor);
int64_t cmdParseNumber(const char*& cursor);
// Digit values (not characters), 0-terminated; at most 999. The count.
std::size_t cmdParseDigits(uint16_t* out, const char*& cursor);
// Up to the delimiter (consumed) or the end; delimiter 0 runs to the end.
// out holds c_cmdMaxText + 1 bytes.
void cmdParseString(char* out, const char*& cursor, char delimiter);
void cmdParseStringAt(char* out, const char* text, char delimiter);
// A field that may be double-quoted, with backslash taking the next character.
void cmdParseQuotedString(char* out, const char*& cursor, char delimiter);
// Groups of four hexadecimal digits, one character each; out holds 1000.
std::size_t cmdParseHexText(uint32_t* out, const char*& cursor);
std::size_t cmdParseMixedHexText(uint32_t* out, const char*& cursor, char delimiter);
// Big-endian 16-bit characters up to a zero pair or end (raw bytes may be 0).
std::size_t cmdParseWide16(uint32_t* out, const char*& cursor, const char* end);
GfRgb cmdParseColor(const char*& cursor);
char cmdNextChar(const char*& cursor);
bool cmdSkipPast(const char*& cursor, char c);
bool cmdContains(const char* cursor, char c);
