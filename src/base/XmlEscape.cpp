#include "base/XmlEscape.h"

namespace {

// Length of the UTF-8 sequence that starts at s (at most n bytes), or 0 when
// it is not a well-formed one.
size_t utf8Length(const unsigned char* s, size_t n)
{
    size_t length = s[0] < 0xC2 ? 0 : s[0] < 0xE0 ? 2 : s[0] < 0xF0 ? 3 : s[0] < 0xF5 ? 4 : 0;
    if (length == 0 || length > n)
        return 0;
    for (size_t i = 1; i < length; ++i)
        if ((s[i] & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points above U+10FFFF.
    if ((s[0] == 0xE0 && s[1] < 0xA0) || (s[0] == 0xED && s[1] >= 0xA0) || (s[0] == 0xF0 && s[1] < 0x90)
        || (s[0] == 0xF4 && s[1] >= 0x90))
        return 0;
    return length;
}

const char* entity(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '\'':
        return "&apos;";
    case '"':
        return "&quot;";
    default:
        return nullptr;
    }
}

} // namespace

void appendXmlEscaped(std::string_view text, GfString& out, XmlOtherBytes others)
{
    out.reserve(out.size() + text.size());
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = s[i];
        if (const char* e = entity(static_cast<char>(c))) {
            out += e;
        } else if (others == XmlOtherBytes::DropZero) {
            if (c != 0)
                out += static_cast<char>(c);
        } else if (c >= 0x80) {
            const size_t n = utf8Length(s + i, text.size() - i);
            if (n) {
                out.append(text.data() + i, n);
                i += n;
                continue;
            }
            out += '?';
        } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += '?';
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
}
