/*
 * Reads the passcode section into the store, decoding character references in the user attribute
 * on the way. readRoot finds the section, parsePasscode walks its end tags, and decodeEntities
 * rewrites the text in place with the help of decodeOne.
 */
#include "settings/XmlPasscodeParser.h"

#include "settings/Passcode.h"

#include <cstring>

namespace {

// The character a reference at text (just after '&') stands for, and its
// length up to and including ';'; 0 when it is no reference this reader
// decodes.
int decodeOne(const char* text, int& length)
{
    const char* end = std::strchr(text, ';');
    if (!end)
        return 0;
    std::size_t size = static_cast<std::size_t>(end - text);
    // For "lt;" the size is 2 and the length 3; the caller adds 1 for the '&'.
    length = static_cast<int>(size) + 1;
    // "#65" and "#x41" both give 65. Only a small x marks hex, and a reference to character 0
    // gives 0, so it stays as written.
    if (size >= 2 && text[0] == '#') {
        bool hex = text[1] == 'x';
        unsigned value = 0;
        std::size_t first = hex ? 2 : 1;
        if (first == size)
            return 0;
        for (std::size_t i = first; i < size; ++i) {
            int digit = hex ? XmlParser::hexDigit(static_cast<unsigned char>(text[i]))
                            : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
            if (digit < 0)
                return 0;
            value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
            // Tested after each digit, so a long run of digits cannot overflow value.
            if (value > 0xFF)
                return 0; // the reader keeps 8-bit text
        }
        return static_cast<int>(value);
    }
    // The table's ids serve as places in the string, 1 for '<' to 5 for the double quote; its
    // order and the ids must stay in step.
    for (const XmlTag* entity = XmlParser::c_EntityTable; entity->name && entity->name[0]; ++entity) {
        if (std::strlen(entity->name) == size && std::strncmp(entity->name, text, size) == 0)
            return "<>&'\""[entity->id - 1];
    }
    return 0;
}

} // namespace

XmlPasscodeParser::XmlPasscodeParser(Passcode* passcode)
    : m_passcode(passcode)
{
}

XmlPasscodeParser::~XmlPasscodeParser() = default;

void XmlPasscodeParser::decodeEntities(char* text)
{
    // Writing in place works because a reference is longer than the one character it becomes, so
    // out never overtakes in. Decoded text is not read again: "&amp;lt;" becomes "&lt;" and no
    // further.
    char* out = text;
    for (const char* in = text; *in;) {
        int length = 0;
        int c = *in == '&' ? decodeOne(in + 1, length) : 0;
        if (c > 0) {
            *out++ = static_cast<char>(c);
            in += 1 + length;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
}

void XmlPasscodeParser::parseRoot(XmlToken* token)
{
    readRoot(token, "XmlPasscodeParser", [this](XmlToken* section, int rootId) {
        if (rootId != XmlRootId::Passcode)
            return false;
        parsePasscode(section);
        return true;
    });
}

void XmlPasscodeParser::parsePasscode(XmlToken* token)
{
    while (!error()) {
        getTag(token);
        if (error() || token->kind != XmlToken::End)
            continue;
        int id = lookupTag(Passcode::c_TagTable, token->name);
        if (id == Passcode::c_SectionId)
            return;
        // Has to happen before setParameter, which is given these same attributes.
        if (id == Passcode::c_CodeId)
            decodeEntities(token->attributes.value);
        if (m_passcode)
            m_passcode->setParameter(id, token->payload, &token->attributes);
    }
}
