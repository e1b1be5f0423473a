#include "kv/kvShellQuote.h"

namespace {

bool literalForShell(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
}

} // namespace

std::string kvShellQuote(std::string_view word)
{
    bool plain = !word.empty();
    for (char c : word)
        plain = plain && literalForShell(c);
    if (plain)
        return std::string(word);
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}
