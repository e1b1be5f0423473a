#include "command/CommandText.h"

std::string cmdEscapeOptionValue(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == 0)
            continue;
        if (c == '%')
            out += '%';
        out += c;
    }
    return out;
}

std::string cmdQuoteField(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == 0)
            continue;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}
