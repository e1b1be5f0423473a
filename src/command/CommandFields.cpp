/*
 * Reads numbers, texts and colours one after the other from a command's text. Each parser gets the
 * caller's cursor by reference and leaves it where the next field starts, so the calls have to
 * follow the order of the fields. The 16-bit number parsers share one digit reader, which also
 * eats the character that ended the number. Text parsers write at most 999 characters plus a
 * closing 0 and turn '|' into a newline.
 */
#include "command/CommandFields.h"

#include "base/GfString.h"
#include "base/GfStringOps.h"
#include "base/Logger.h"

#include <cstring>

namespace {

constexpr char c_newlineMark = '|';

void skipBlanks(const char*& cursor)
{
    while (*cursor == ' ')
        ++cursor;
}

// Digits after the blanks; the ending character is consumed. *any tells
// whether a digit was read.
uint32_t readDigits(const char*& cursor, bool* any)
{
    uint32_t value = 0;
    bool read = false;
    if (*cursor == '#') {
        ++cursor;
        // The mask keeps the number modulo 65536 at each step, so a long run of digits can't
        // overflow; in the decimal branch "70000" gives 4464.
        for (int d; (d = GfStringOps::hexDigitValue(*cursor)) >= 0; ++cursor, read = true)
            value = (value * 16 + static_cast<uint32_t>(d)) & 0xFFFF;
    } else {
        for (; *cursor >= '0' && *cursor <= '9'; ++cursor, read = true)
            value = (value * 10 + static_cast<uint32_t>(*cursor - '0')) & 0xFFFF;
    }
    // Whatever ended the digits is consumed, not just a comma: after "12A" the cursor is behind
    // the A. At the end of the text it stays on the NUL.
    if (*cursor)
        ++cursor;
    if (any)
        *any = read;
    return value;
}

// Runs on decoded characters, so the hexadecimal group 007C becomes a newline just as a plain '|'
// does.
uint32_t wideChar(uint32_t c)
{
    return c == c_newlineMark ? '\n' : c;
}

} // namespace

uint16_t cmdParseWord(const char*& cursor)
{
    skipBlanks(cursor);
    return static_cast<uint16_t>(readDigits(cursor, nullptr));
}

int32_t cmdParseInt(const char*& cursor)
{
    skipBlanks(cursor);
    int32_t sign = 1;
    if (*cursor == '-' || *cursor == '+')
        sign = *cursor++ == '-' ? -1 : 1;
    // The sign stands before a '#', so "-#10" is -16. The digits are limited to 16 bits, which
    // gives a range of -65535 to 65535.
    return sign * static_cast<int32_t>(readDigits(cursor, nullptr));
}

// Because commas are skipped first, empty fields vanish: "1,,2" yields 1, then 2. A call that
// finds no digit still consumes the character it stopped on.
bool cmdParseOptionalWord(uint16_t* out, const char*& cursor)
{
    while (*cursor == ' ' || *cursor == ',')
        ++cursor;
    bool any = false;
    const uint32_t value = readDigits(cursor, &any);
    *out = any ? static_cast<uint16_t>(value) : 0;
    return any;
}

std::size_t cmdParseWordList(uint16_t* out, std::size_t capacity, const char*& cursor)
{
    std::size_t count = 0;
    uint16_t value = 0;
    while (count < capacity && count < c_cmdMaxText && cmdParseOptionalWord(&value, cursor))
        out[count++] = value;
    return count;
}

// Cuts out the field up to a comma or blank and converts it as a whole, so the value isn't reduced
// to 16 bits as in cmdParseWord. A leading '#' is dropped and selects base 16: "#FF," gives 255.
int64_t cmdParseNumber(const char*& cursor)
{
    skipBlanks(cursor);
    int base = 10;
    if (*cursor == '#') {
        base = 16;
        ++cursor;
    }
    GfString token;
    while (*cursor && *cursor != ',' && *cursor != ' ')
        token += *cursor++;
    if (*cursor)
        ++cursor;
    return GfStringOps::toInt(token, nullptr, base);
}

std::size_t cmdParseDigits(uint16_t* out, const char*& cursor)
{
    skipBlanks(cursor);
    std::size_t count = 0;
    for (; *cursor >= '0' && *cursor <= '9'; ++cursor)
        if (count < c_cmdMaxText)
            out[count++] = static_cast<uint16_t>(*cursor - '0');
    if (*cursor)
        ++cursor;
    out[count] = 0;
    return count;
}

void cmdParseString(char* out, const char*& cursor, char delimiter)
{
    std::size_t n = 0;
    while (*cursor && (delimiter == 0 || *cursor != delimiter)) {
        if (n == c_cmdMaxText)
            break; // the cursor stays on the 1000th character
        const char c = *cursor++;
        out[n++] = c == c_newlineMark ? '\n' : c;
    }
    out[n] = 0;
    if (delimiter != 0 && *cursor == delimiter)
        ++cursor;
}

// Takes the text pointer by value, so the caller's own cursor doesn't move.
void cmdParseStringAt(char* out, const char* text, char delimiter)
{
    cmdParseString(out, text, delimiter);
}

// Unlike cmdParseString, reads an overlong field to its end and drops the surplus in put(). The
// field "a\"b" comes out as a"b.
void cmdParseQuotedString(char* out, const char*& cursor, char delimiter)
{
    std::size_t n = 0;
    auto put = [&](char c) {
        if (n < c_cmdMaxText)
            out[n++] = c == c_newlineMark ? '\n' : c;
    };
    skipBlanks(cursor);
    if (*cursor == '"') {
        ++cursor;
        while (*cursor && *cursor != '"') {
            // A backslash that is the last character of the text has nothing to escape and is kept
            // as it is.
            if (*cursor == '\\' && cursor[1])
                ++cursor;
            put(*cursor++);
        }
        if (*cursor == '"')
            ++cursor;
        // Whatever stands between the closing quote and the delimiter is dropped.
        while (*cursor && *cursor != delimiter)
            ++cursor;
    } else {
        while (*cursor && *cursor != delimiter)
            put(*cursor++);
    }
    out[n] = 0;
    // The test for NUL matters when the delimiter is 0, as the cursor would otherwise step over
    // the end of the text.
    if (*cursor && *cursor == delimiter)
        ++cursor;
}

// "00410042" gives A and B; a short last group counts with the digits it has, so "41" is A too. A
// group of value 0 ends the text.
std::size_t cmdParseHexText(uint32_t* out, const char*& cursor)
{
    const char* start = cursor;
    std::size_t n = 0;
    while (n < c_cmdMaxText && GfStringOps::hexDigitValue(*cursor) >= 0) {
        uint32_t value = 0;
        for (int i = 0; i < 4 && GfStringOps::hexDigitValue(*cursor) >= 0; ++i)
            value = value * 16 + static_cast<uint32_t>(GfStringOps::hexDigitValue(*cursor++));
        if (value == 0)
            break;
        out[n++] = wideChar(value);
    }
    out[n] = 0;
    // The text ends the command; a character that is no digit is bad input,
    // and the characters before it are all that is kept.
    if (*cursor && GfStringOps::hexDigitValue(*cursor) < 0)
        Logger::Instance()->Log(LogCat::Command, LogLevel::Error,
            "cmdParseHexText no hexadecimal digit at offset %d of [%.40s]; kept the %d characters before it",
            static_cast<int>(cursor - start), start, static_cast<int>(n));
    return n;
}

std::size_t cmdParseMixedHexText(uint32_t* out, const char*& cursor, char delimiter)
{
    std::size_t n = 0;
    while (*cursor && n < c_cmdMaxText) {
        // Hexadecimal digits are tested first, so letters from A to F are taken as code digits and
        // not as themselves: "Cafe" is the one character 0xCAFE, while "G" stays G.
        if (GfStringOps::hexDigitValue(*cursor) >= 0) {
            uint32_t value = 0;
            for (int i = 0; i < 4 && GfStringOps::hexDigitValue(*cursor) >= 0; ++i)
                value = value * 16 + static_cast<uint32_t>(GfStringOps::hexDigitValue(*cursor++));
            out[n++] = wideChar(value);
            continue;
        }
        if (*cursor == delimiter) {
            ++cursor;
            break;
        }
        out[n++] = wideChar(static_cast<unsigned char>(*cursor++));
    }
    out[n] = 0;
    return n;
}

std::size_t cmdParseWide16(uint32_t* out, const char*& cursor, const char* end)
{
    std::size_t n = 0;
    // The end pointer bounds the loop because zero bytes are ordinary data here. A single byte
    // left at the end is not read.
    while (n < c_cmdMaxText && end - cursor >= 2) {
        const uint32_t value = static_cast<unsigned char>(cursor[0]) << 8 | static_cast<unsigned char>(cursor[1]);
        if (value == 0) {
            cursor += 2;
            break;
        }
        cursor += 2;
        out[n++] = wideChar(value);
    }
    out[n] = 0;
    return n;
}

GfRgb cmdParseColor(const char*& cursor)
{
    skipBlanks(cursor);
    char token[17];
    std::size_t n = 0;
    while (*cursor && *cursor != ',' && *cursor != ' ') {
        // Names longer than 16 characters are cut, but the cursor still passes the whole field.
        if (n < sizeof(token) - 1)
            token[n++] = *cursor;
        ++cursor;
    }
    token[n] = 0;
    if (*cursor)
        ++cursor;
    return PaletteData::getInstance()->getColorByName(token);
}

char cmdNextChar(const char*& cursor)
{
    return *cursor++;
}

// On success the cursor is just behind c; on failure it has moved to the terminating NUL.
bool cmdSkipPast(const char*& cursor, char c)
{
    while (*cursor && *cursor != c)
        ++cursor;
    if (!*cursor)
        return false;
    ++cursor;
    return true;
}

bool cmdContains(const char* cursor, char c)
{
    // strchr would find the terminating NUL when c is 0, so that case is excluded.
    return std::strchr(cursor, c) != nullptr && c != 0;
}
