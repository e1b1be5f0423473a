// The %-options of ^BMF and @BMF, and the copy command's attribute codes.
#include "command/CommandButton.h"

#include "command/CommandFields.h"
#include "command/CommandWidgetFields.h"

#include <cstring>

namespace {

// Packs an option into one number that can serve as a case label: '%' in the top byte, then the
// two letters, and a low byte of 0. A one-letter option has 0 for the second letter, so opt('J')
// is 0x254A0000.
constexpr uint32_t opt(char a, char b = 0)
{
    return static_cast<uint32_t>('%') << 24 | static_cast<uint32_t>(static_cast<unsigned char>(a)) << 16
        | static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8;
}

bool isOneLetter(char c)
{
    // strchr also finds the terminating NUL of its string, so 0 has to be ruled out separately.
    return std::strchr("RBFTPIJ", c) != nullptr && c != 0;
}

// A value of one character is the raw byte itself, a longer one a number.
uint16_t rawOrNumber(const char* value)
{
    // "5" is the character code 53, but "05" is the number 5 and "12" is 12. An empty value falls
    // through to the parser and gives 0.
    if (value[0] && !value[1])
        return static_cast<unsigned char>(value[0]);
    const char* cursor = value;
    return cmdParseWord(cursor);
}

GfRgb rawOrColour(const char* value)
{
    if (value[0] && !value[1])
        return PaletteData::getInstance()->getColor(static_cast<unsigned char>(value[0]));
    const char* cursor = value;
    return cmdParseColor(cursor);
}

// How an option's value fills the command record.
enum class Value {
    Word, // one number
    Words, // every word of the record
    TwoWords,
    RawWord, // one character as itself, else a number
    Text,
    Hex,
    Signed,
    U32,
    Colour,
    RawColour, // one character as a palette index, else a colour
    Digits,
    WidgetFields,
    SubpageName, // the subpage record's name
    SubpageChar, // the subpage record's second text, its first character
    SubpageWord, // the subpage record's first value, 16 bits
    SubpageByte, // the subpage record's first value, 8 bits
    SubpageWide, // the subpage record's first two values, one 32-bit number
    None
};

// One row of the table: applyOption compares code with the result of parsePercentOptions, fills
// the record as value says, stores id in m_data and delivers.
struct Option {
    uint32_t code;
    uint32_t id;
    // True sends the command once for each pair of address and state, false once per address.
    bool states;
    Value value;
};

// The options whose id and addressing are fixed; %J and %C1..%C6 choose
// theirs by the value and are handled before the table.
constexpr Option c_options[] = {
    { opt('R'), 44, false, Value::Words },
    { opt('F'), 9, true, Value::RawWord },
    { opt('I'), 5, true, Value::RawWord },
    { opt('C', 'B'), 1, true, Value::RawColour },
    { opt('C', 'F'), 2, true, Value::RawColour },
    { opt('C', 'T'), 3, true, Value::RawColour },
    { opt('D', 'Y'), 99, false, Value::SubpageChar },
    { opt('E', 'F'), 18, true, Value::WidgetFields },
    { opt('E', 'C'), 19, true, Value::Colour },
    { opt('O', 'R'), 101, false, Value::SubpageName },
    { opt('A', 'P'), 103, false, Value::SubpageName },
    { opt('S', 'S'), 107, false, Value::SubpageName },
    { opt('S', 'P'), 102, false, Value::SubpageWord },
    { opt('S', 'H'), 105, false, Value::SubpageByte },
    { opt('W', 'R'), 104, false, Value::SubpageByte },
    { opt('V', 'R'), 106, false, Value::SubpageWide },
    { opt('V', 'I'), 16, true, Value::TwoWords },
    { opt('B'), 68, false, Value::Text },
    { opt('T'), 8, true, Value::Text },
    { opt('P'), 6, true, Value::Text },
    { opt('D', 'O'), 26, true, Value::Digits },
    { opt('D', 'P'), 56, false, Value::Word },
    { opt('D', 'R'), 55, false, Value::Word },
    { opt('E', 'N'), 46, false, Value::Word },
    { opt('G', 'D'), 75, false, Value::Word },
    { opt('G', 'U'), 74, false, Value::Word },
    { opt('G', 'G'), 49, false, Value::Signed },
    { opt('G', 'H'), 48, false, Value::Signed },
    { opt('G', 'L'), 47, false, Value::Signed },
    { opt('G', 'I'), 50, false, Value::Word },
    { opt('G', 'N'), 51, false, Value::Text },
    { opt('G', 'C'), 52, false, Value::Colour },
    { opt('G', 'R'), 73, false, Value::Word },
    { opt('G', 'V'), 72, false, Value::U32 },
    { opt('L', 'N'), 17, true, Value::Word },
    { opt('L', 'S'), 58, false, Value::Word },
    { opt('M', 'I'), 25, true, Value::Text },
    { opt('M', 'K'), 70, false, Value::Text },
    { opt('M', 'L'), 69, false, Value::Word },
    { opt('M', 'N'), 57, false, Value::Word },
    { opt('O', 'P'), 21, true, Value::Word },
    { opt('O', 'T'), 60, false, Value::Text },
    { opt('S', 'C'), 7, true, Value::Word },
    { opt('S', 'F'), 65, false, Value::Word },
    { opt('S', 'M'), 66, false, Value::None },
    { opt('S', 'O'), 15, true, Value::Text },
    { opt('S', 'T'), 67, false, Value::Word },
    { opt('S', 'W'), 45, false, Value::Word },
    { opt('U', 'N'), 14, true, Value::Hex },
    { opt('V', 'L'), 79, false, Value::Word },
    { opt('V', 'N'), 76, false, Value::Text },
    { opt('V', 'P'), 77, false, Value::Text },
    { opt('W', 'W'), 13, true, Value::Word },
};

} // namespace

// Splits off one option and leaves the cursor on the '%' of the next one or at the end. From
// "%OP128%T50%%" the first call returns opt('O', 'P') with "128", the second opt('T') with "50%".
// Without a leading '%' the result is 0 and the cursor stays.
uint32_t CommandButton::parsePercentOptions(char* value, std::size_t size, const char*& cursor)
{
    value[0] = 0;
    if (*cursor != '%')
        return 0;
    ++cursor;
    const char first = *cursor ? *cursor++ : 0;
    char second = 0;
    if (first && !isOneLetter(first) && *cursor)
        second = *cursor++;
    std::size_t n = 0;
    while (*cursor) {
        if (*cursor == '%') {
            if (cursor[1] != '%')
                break;
            ++cursor; // "%%" is one "%"
        }
        // An overlong value is cut to size - 1 characters, but the cursor still runs through the
        // rest, so the next option is found at its own '%'.
        if (n + 1 < size)
            value[n++] = *cursor;
        ++cursor;
    }
    value[n] = 0;
    return opt(first, second);
}

// Applies the options from left to right, delivering each before the next is read, since they
// share m_data. The first code that applyOption doesn't know ends the run, and the options behind
// it are not applied.
void CommandButton::applyPercentOptions(uint16_t port, std::size_t addresses, std::size_t states, const char*& cursor)
{
    char value[c_optionValueSize];
    m_data.id = 0;
    while (*cursor == '%') {
        const uint32_t option = parsePercentOptions(value, sizeof(value), cursor);
        if (!applyOption(option, value, port, addresses, states))
            return;
    }
}

// Turns one option into a filled record and its delivery. False means the code is neither in the
// switch nor in the table; an option that is known but skipped returns true, so that the ones
// after it still run.
bool CommandButton::applyOption(
    uint32_t option, const char* value, uint16_t port, std::size_t addresses, std::size_t states)
{
    const char* cursor = value;
    CmdWordsRecord& words = m_data.record<CmdWordsRecord>();
    switch (option) {
    case opt('J'): {
        const char kind = value[0];
        uint32_t id = 10;
        if (kind == 'T' || kind == 'B' || kind == 'I') {
            id = kind == 'T' ? 10 : kind == 'B' ? 11 : 12;
            ++cursor;
            CmdJustifyRecord& r = m_data.record<CmdJustifyRecord>();
            r.justification = cmdParseWord(cursor);
            r.x = r.y = 0;
            if (r.justification == 0) {
                r.x = static_cast<uint16_t>(cmdParseNumber(cursor));
                r.y = static_cast<uint16_t>(cmdParseNumber(cursor));
            }
        } else if (kind >= '1' && kind <= '9') {
            // Without a letter the id stays 10, and the justification is the first character,
            // either as a digit or, in the next branch, as a raw byte from 1 to 9. A '0' or an
            // empty value matches neither and is skipped.
            m_data.record<CmdJustifyRecord>() = { static_cast<uint16_t>(kind - '0'), 0, 0 };
        } else if (kind >= 1 && kind <= 9) {
            m_data.record<CmdJustifyRecord>() = { static_cast<uint16_t>(kind), 0, 0 };
        } else {
            return true; // skipped
        }
        m_data.id = id;
        deliverToAddressStates(port, addresses, states);
        return true;
    }
    case opt('C', '1'):
    case opt('C', '2'):
    case opt('C', '3'):
    case opt('C', '4'):
    case opt('C', '5'):
    case opt('C', '6'): {
        // The digit is the option's second letter, which opt() placed in bits 8 to 15.
        const char digit = static_cast<char>(option >> 8 & 0xFF);
        // The value is a palette index given as one raw byte; unlike in rawOrColour, a longer
        // value is not parsed as a colour, and just its first byte counts.
        m_data.record<CmdU32Record>().value
            = PaletteData::getInstance()->getColor(static_cast<unsigned char>(value[0]));
        // Digits 1 and 2 share the id of %CF, 3 and 4 that of %CB, 5 and 6 that of %CT. The digit
        // also fixes the state, odd for 1 and even for 0, so the command's state list is not used:
        // %C3 sends id 1 for state 1.
        m_data.id = digit <= '2' ? 2 : digit <= '4' ? 1 : 3;
        deliverToAddressState(port, addresses, (digit - '0') % 2 == 1 ? 1 : 0);
        return true;
    }
    default:
        break;
    }
    // Blanks between options are not part of a bitmap's file name; a text
    // keeps them.
    if (option == opt('P'))
        while (*cursor == ' ')
            ++cursor;
    for (const Option& o : c_options) {
        if (o.code != option)
            continue;
        switch (o.value) {
        case Value::Word:
            words.values[0] = cmdParseWord(cursor);
            break;
        case Value::Words:
            // The parser stays on the terminating NUL, so words missing at the end of the value
            // are filled with 0.
            for (uint16_t& v : words.values)
                v = cmdParseWord(cursor);
            break;
        case Value::TwoWords:
            words.values[0] = cmdParseWord(cursor);
            words.values[1] = cmdParseWord(cursor);
            break;
        case Value::RawWord:
            words.values[0] = rawOrNumber(value);
            break;
        case Value::RawColour:
            m_data.record<CmdU32Record>().value = rawOrColour(value);
            break;
        case Value::WidgetFields:
            // The id is passed along because m_data.id is not set until after this switch.
            CommandWidgetFields::read(m_data, o.id, cursor);
            break;
        case Value::SubpageName:
            cmdParseString(CommandWidgetFields::clearSubpage(m_data).name, cursor, 0);
            break;
        case Value::SubpageChar:
            CommandWidgetFields::clearSubpage(m_data).second[0] = value[0];
            break;
        case Value::SubpageWord: {
            CmdSubpageRecord& r = CommandWidgetFields::clearSubpage(m_data);
            r.values[0] = static_cast<uint16_t>(cmdParseNumber(cursor));
            break;
        }
        case Value::SubpageByte: {
            CmdSubpageRecord& r = CommandWidgetFields::clearSubpage(m_data);
            // Only the low 8 bits are kept: 300 becomes 44.
            r.values[0] = static_cast<uint8_t>(cmdParseNumber(cursor));
            break;
        }
        case Value::SubpageWide: {
            CmdSubpageRecord& r = CommandWidgetFields::clearSubpage(m_data);
            const uint32_t wide = static_cast<uint32_t>(cmdParseNumber(cursor));
            // The number spans values[0] and values[1] in the machine's byte order. On a
            // little-endian machine 0x00010002 is stored as 2, then 1. Code that reads it back has
            // to copy the four bytes the same way.
            std::memcpy(r.values, &wide, sizeof(wide));
            break;
        }
        case Value::U32:
            m_data.record<CmdU32Record>().value = cmdParseWord(cursor);
            break;
        case Value::Colour:
            m_data.record<CmdU32Record>().value = cmdParseColor(cursor);
            break;
        case Value::Signed:
            m_data.record<CmdLongRecord>().value = cmdParseInt(cursor);
            break;
        case Value::Text:
            // Delimiter 0 takes the whole value, so commas belong to the text.
            cmdParseString(m_data.record<CmdTextRecord>().text, cursor, 0);
            break;
        case Value::Hex:
            cmdParseHexText(m_data.record<CmdWideRecord>().text, cursor);
            break;
        case Value::Digits: {
            CmdListRecord& r = m_data.record<CmdListRecord>();
            // The count has to be stored with the digits, because a 0 may be a digit as well as
            // the end mark: "102" gives 1, 0, 2 and count 3.
            r.count = static_cast<uint16_t>(cmdParseDigits(r.values, cursor));
            break;
        }
        case Value::None:
            break;
        }
        // The record and the id must both be complete here, since the delivery below hands m_data
        // to the receiver.
        m_data.id = o.id;
        if (o.states)
            deliverToAddressStates(port, addresses, states);
        else
            deliverToAddresses(port, addresses);
        return true;
    }
    return false;
}

// Collects pairs of letters as upper-case words with the first letter in the high byte, and ends
// them with a 0: "bm,CF" gives 0x424D, 0x4346, 0. A single letter left over ends the list. The
// returned count leaves out the 0.
std::size_t CommandButton::parseTwoLetterCode(uint16_t* out, std::size_t capacity, const char*& cursor)
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    std::size_t count = 0;
    for (;;) {
        // Blanks, digits and punctuation up to '@' all separate codes. NUL lies below the blank,
        // so the skip stops at the end of the text.
        while (*cursor >= ' ' && *cursor <= '@')
            ++cursor;
        // The first letter is tested before the second is read, so nothing behind the NUL is
        // touched. The count + 1 keeps one place free for the closing 0.
        if (!letter(cursor[0]) || !letter(cursor[1]) || count + 1 >= capacity)
            break;
        out[count++] = static_cast<uint16_t>(
            static_cast<unsigned char>(upper(cursor[0])) << 8 | static_cast<unsigned char>(upper(cursor[1])));
        cursor += 2;
    }
    out[count] = 0;
    return count;
}

// Reads the fields in their fixed order: target addresses, target states, then port, address and
// state of the source, then the attribute codes. Every step moves the shared cursor, so the calls
// can't be reordered. The port argument is where the command is delivered; r.port is part of its
// data.
int CommandButton::runCopy(uint16_t port, const char* cursor)
{
    const std::size_t addresses = parseAddressList(cursor);
    const std::size_t states = parseStateList(cursor);
    CmdCopyRecord& r = m_data.record<CmdCopyRecord>();
    r.port = cmdParseWord(cursor);
    r.address = cmdParseWord(cursor);
    const uint16_t state = cmdParseWord(cursor);
    // The source state is made zero-based like the target states, 3 becoming 2. A 0 stays 0 here
    // and does not mean all states, as it does in parseStateList.
    r.state = state ? static_cast<uint16_t>(state - 1) : 0;
    // Without a valid code nothing is delivered, yet the result is 1 as after a delivery.
    if (parseTwoLetterCode(r.codes, sizeof(r.codes) / sizeof(r.codes[0]), cursor) == 0)
        return 1;
    m_data.id = 24;
    deliverToAddressStates(port, addresses, states);
    return 1;
}
