// The console's commands as data: each session class keeps one table of
// rows, and both its dispatch and its help are made from it, so a command
// and its help line cannot drift apart and no prefix length is counted by
// hand.
//
// A row names its command word and how the lower-cased line must match it:
// the whole line (exact) or its start (prefix). A prefix row that answers to
// a shorter start of its word writes that start as its abbreviation ("ver"
// for "version"); its argument still begins after the whole word, or is
// empty when the line ends sooner. Dispatch takes the rows in order: the
// first row that the session's level may use, that matches and whose
// condition holds runs; a handler that returns -1 hands the line on down
// the table. The help writes, in the same order, the help text of each row
// that the session could run and that is listed there; a row without a word
// is a heading of the help only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

enum class TelnetMatch : uint8_t {
    Exact, // the whole line is the word
    Prefix, // the line begins with the word, or with its abbreviation
};

// Who may run a row, by the session's superuser level.
enum class TelnetAccess : uint8_t {
    Anyone,
    Superuser, // any level but 0
    Service, // a level above c_telnetServiceLevel
};

constexpr int c_telnetServiceLevel = 10000;

// What a handler gets: its row's word, the line and where its argument
// begins, in the lower-cased copy and in the line as typed.
struct TelnetCommandLine {
    const char* word;
    char* line;
    char* typed;
    char* args;
    char* typedArgs;
};

template <class Session> struct TelnetCommand {
    const char* word = nullptr;
    TelnetMatch match = TelnetMatch::Exact;
    // A prefix row's shortest accepted start of its word; null: the whole word.
    const char* abbreviation = nullptr;
    TelnetAccess access = TelnetAccess::Anyone;
    // The row exists only while this holds; otherwise the line goes on down.
    bool (*when)(Session&) = nullptr;
    // 1 handled, 2 not supported here, -1 not this row's after all.
    int (*run)(Session&, const TelnetCommandLine&) = nullptr;
    // Lines of the help, each ending in "\r\n"; null: not listed.
    const char* help = nullptr;
    // The help lists the row only while this holds too.
    bool (*listed)(Session&) = nullptr;
};

inline bool telnetAccessAllowed(TelnetAccess access, int level)
{
    switch (access) {
    case TelnetAccess::Anyone:
        return true;
    case TelnetAccess::Superuser:
        return level != 0;
    case TelnetAccess::Service:
        return level > c_telnetServiceLevel;
    }
    return false;
}

// Whether the lower-cased line is the command; at is where its argument
// begins.
inline bool telnetWordMatches(
    const char* word, TelnetMatch match, const char* abbreviation, const char* line, size_t& at)
{
    size_t length = std::strlen(line);
    if (match == TelnetMatch::Exact) {
        at = length;
        return std::strcmp(line, word) == 0;
    }
    const char* start = abbreviation ? abbreviation : word;
    if (std::strncmp(line, start, std::strlen(start)) != 0)
        return false;
    at = std::min(length, std::strlen(word));
    return true;
}

// The result of the first row that takes the line; -1 when none does.
template <class Session>
int telnetDispatch(std::span<const TelnetCommand<Session>> table, Session& session, int level, char* line, char* typed)
{
    for (const TelnetCommand<Session>& row : table) {
        size_t at = 0;
        if (!row.word || !telnetAccessAllowed(row.access, level)
            || !telnetWordMatches(row.word, row.match, row.abbreviation, line, at))
            continue;
        if (row.when && !row.when(session))
            continue;
        int result = row.run(session, TelnetCommandLine { row.word, line, typed, line + at, typed + at });
        if (result >= 0)
            return result;
    }
    return -1;
}

// Writes the help text of each row listed for this session, in order.
template <class Session, class Write>
void telnetWriteHelp(std::span<const TelnetCommand<Session>> table, Session& session, int level, Write write)
{
    for (const TelnetCommand<Session>& row : table) {
        if (!row.help || !telnetAccessAllowed(row.access, level))
            continue;
        if ((row.when && !row.when(session)) || (row.listed && !row.listed(session)))
            continue;
        write(row.help);
    }
}
