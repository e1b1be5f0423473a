// Checks of a console command table's order: a row is reached only when no
// row before it takes the row's own word (or its abbreviation), at any level
// and whatever the rows' conditions; and an abbreviation is a start of its
// word.
#pragma once

#include "telnet/TelnetCommandTable.h"

#include <cstring>
#include <span>
#include <string>
#include <vector>

// Each form of a row that an earlier row takes, as "<form> (by <word>)".
template <class Session> std::vector<std::string> hiddenCommandWords(std::span<const TelnetCommand<Session>> table)
{
    std::vector<std::string> hidden;
    for (size_t i = 0; i < table.size(); ++i) {
        for (const char* form : { table[i].word, table[i].abbreviation }) {
            if (!form)
                continue;
            for (size_t j = 0; j < i; ++j) {
                const TelnetCommand<Session>& earlier = table[j];
                size_t at = 0;
                if (earlier.word && telnetWordMatches(earlier.word, earlier.match, earlier.abbreviation, form, at))
                    hidden.push_back(std::string(form) + " (by " + earlier.word + ")");
            }
        }
    }
    return hidden;
}

// The words whose abbreviation is not a start of them.
template <class Session> std::vector<std::string> badAbbreviations(std::span<const TelnetCommand<Session>> table)
{
    std::vector<std::string> bad;
    for (const TelnetCommand<Session>& row : table)
        if (row.abbreviation
            && (!row.word || row.match != TelnetMatch::Prefix
                || std::strncmp(row.word, row.abbreviation, std::strlen(row.abbreviation)) != 0
                || std::strlen(row.abbreviation) >= std::strlen(row.word)))
            bad.push_back(row.word ? row.word : "(heading)");
    return bad;
}

// The rows of a session's table that take a word of the table beneath it:
// the words the session answers itself.
template <class Session, class Beneath>
std::vector<std::string> overriddenCommandWords(
    std::span<const TelnetCommand<Session>> table, std::span<const TelnetCommand<Beneath>> beneath)
{
    std::vector<std::string> taken;
    for (const TelnetCommand<Beneath>& lower : beneath) {
        if (!lower.word)
            continue;
        for (const TelnetCommand<Session>& row : table) {
            size_t at = 0;
            if (row.word && telnetWordMatches(row.word, row.match, row.abbreviation, lower.word, at)) {
                taken.push_back(lower.word);
                break;
            }
        }
    }
    return taken;
}
