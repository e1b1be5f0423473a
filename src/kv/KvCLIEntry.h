// One console command as a static descriptor: its words, its handler, its help
// and the level a caller needs. Descriptors are owned by whoever registers them
// and must outlive the registry (in practice: static tables).
#pragma once

#include <cstdint>

class KvCLIPrinter;

using KvCLIHandler = void (*)(void* context, KvCLIPrinter* printer, int argc, char** argv);

struct CLIEntry {
    static constexpr int c_maxWords = 10;

    // Up to ten command words, followed by a null entry.
    const char* words[c_maxWords + 1];
    // Called with the words of the whole line, the command words first.
    KvCLIHandler handler;
    const char* help;
    // A caller sees the entry only when its own level is at least this.
    int32_t level;
    void* context;
};
