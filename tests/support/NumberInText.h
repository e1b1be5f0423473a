// Whether a number stands in a text as itself, not as digits inside a longer
// number: log lines carry thread ids and process ids, long runs of digits
// that may hold any short code.
#pragma once

#include <string_view>

inline bool containsNumber(std::string_view text, std::string_view digits)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t at = text.find(digits); at != std::string_view::npos; at = text.find(digits, at + 1)) {
        const bool before = at > 0 && isDigit(text[at - 1]);
        const bool after = at + digits.size() < text.size() && isDigit(text[at + digits.size()]);
        if (!before && !after)
            return true;
    }
    return false;
}
