// The registry of console commands. Parts of the program register static
// CLIEntry descriptors while the console services start; the telnet console
// hands each typed line to execute(), which splits it into words, picks the
// registered command whose words match the most leading words of the line and
// runs its handler on the caller's thread. "help" lists the commands a caller's
// level may use, or shows the help of one of them.
//
// The registry lock guards only the list: handlers and printers always run
// after it has been released, so a handler may itself register or execute.
#pragma once

#include "kv/KvCLIEntry.h"
#include "kv/KvLockPtr.h"

#include <vector>

class KvCLIPrinter;

class KvCLI {
public:
    static constexpr int c_lineMax = 199;
    // Column where the help text starts in the command list, and how much of
    // the text fits on one line there.
    static constexpr int c_helpColumn = 22;
    static constexpr int c_helpWidth = 58;

    // The process-wide registry, made on first use and kept until the end.
    static KvCLI* getInstance();

    // A registry of its own (tests); the program uses getInstance.
    KvCLI();
    KvCLI(const KvCLI&) = delete;
    KvCLI& operator=(const KvCLI&) = delete;

    // Adds the entry unless that very entry is already registered.
    void Register(CLIEntry* entry);
    // 1 when the line was handled (a command ran, help was shown, or the line
    // was empty), 0 when no command matched.
    int execute(const char* line, KvCLIPrinter* printer, int level);
    CLIEntry* findBest(char** words, int count, int level);
    void help(char** words, int count, KvCLIPrinter* printer, int level);

private:
    std::vector<CLIEntry*> visibleEntries(int level);

    KvMutexPtr m_mutex;
    std::vector<CLIEntry*> m_entries;
};
