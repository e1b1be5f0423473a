#include "kv/KvCLI.h"

#include "kv/KvCLIPrinter.h"
#include "kv/kvLog.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The name the lock-wait reports give this file.
constexpr const char* c_lockFile = "common/KvCLI";

KvLogger* cliLogger()
{
    static KvLogger* const logger = kvLogGetLogger("comps.kv");
    return logger;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Splits buffer in place. Word 0 always starts at the first character, so a
// line that begins with a blank has a word 0 beginning with it (and matches no
// command). Once the last word has started it takes the rest of the line,
// blanks included.
int splitWords(char* buffer, char** words)
{
    int count = 1;
    words[0] = buffer;
    if (!*buffer)
        return count;
    for (char* p = buffer + 1; *p && count < CLIEntry::c_maxWords; ++p) {
        if (isBlank(*p))
            *p = '\0';
        else if (p[-1] == '\0')
            words[count++] = p;
    }
    return count;
}

// Number of words of the entry when they all equal the leading words of the
// line, else 0.
int matchLength(const CLIEntry& entry, char** words, int count)
{
    int n = 0;
    for (; n < CLIEntry::c_maxWords && entry.words[n]; ++n) {
        if (n >= count || !words[n] || std::strcmp(entry.words[n], words[n]) != 0)
            return 0;
    }
    return n;
}

std::string helpLines(const CLIEntry& entry)
{
    std::string out;
    if (entry.level >= 1)
        out += "* ";
    for (int n = 0; n < CLIEntry::c_maxWords && entry.words[n]; ++n) {
        out += entry.words[n];
        out += ' ';
    }
    if (out.size() < static_cast<size_t>(KvCLI::c_helpColumn))
        out.append(KvCLI::c_helpColumn - out.size(), ' ');
    std::string_view text = entry.help ? entry.help : "";
    constexpr size_t width = KvCLI::c_helpWidth;
    out += text.substr(0, width);
    out += "\r\n";
    // A text is cut after its second line.
    if (text.size() > width) {
        out.append(KvCLI::c_helpColumn, ' ');
        out += text.substr(width, width);
        out += "\r\n";
    }
    return out;
}

} // namespace

KvCLI::KvCLI()
    : m_mutex(makeKvMutex())
{
    if (!m_mutex)
        kvLogError(cliLogger(), "KvCLI::KvCLI: no mutex for the command list");
    m_entries.reserve(10);
}

KvCLI* KvCLI::getInstance()
{
    // Never destroyed: console threads may still look commands up while the
    // process ends.
    static KvCLI* const instance = new KvCLI();
    return instance;
}

void KvCLI::Register(CLIEntry* entry)
{
    if (!entry || !entry->words[0] || !entry->handler) {
        kvLogError(cliLogger(), "KvCLI::Register: refused an entry without %s",
            !entry ? "descriptor" : (!entry->words[0] ? "command words" : "handler"));
        return;
    }
    KvMutexLocker lock(m_mutex.get(), c_lockFile, __LINE__, __PRETTY_FUNCTION__);
    if (std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end())
        m_entries.push_back(entry);
}

int KvCLI::execute(const char* line, KvCLIPrinter* printer, int level)
{
    if (!printer) {
        // The line itself stays out of the log: it may carry a secret.
        kvLogError(cliLogger(), "KvCLI::execute: no printer, line dropped");
        return 0;
    }
    char buffer[c_lineMax + 1];
    std::strncpy(buffer, line ? line : "", c_lineMax);
    buffer[c_lineMax] = '\0';

    char* words[CLIEntry::c_maxWords];
    int count = splitWords(buffer, words);
    if (std::strcmp(words[0], "help") == 0) {
        help(words + 1, count - 1, printer, level);
        return 1;
    }
    CLIEntry* entry = findBest(words, count, level);
    if (!entry)
        return buffer[0] == '\0' ? 1 : 0;
    entry->handler(entry->context, printer, count, words);
    return 1;
}

CLIEntry* KvCLI::findBest(char** words, int count, int level)
{
    if (!words || count < 1)
        return nullptr;
    count = std::min(count, static_cast<int>(CLIEntry::c_maxWords));
    CLIEntry* best = nullptr;
    int bestLength = 0;
    KvMutexLocker lock(m_mutex.get(), c_lockFile, __LINE__, __PRETTY_FUNCTION__);
    for (CLIEntry* entry : m_entries) {
        if (entry->level > level)
            continue;
        // Strictly longer only: among equally long matches the earliest stays.
        int length = matchLength(*entry, words, count);
        if (length > bestLength) {
            best = entry;
            bestLength = length;
        }
    }
    return best;
}

void KvCLI::help(char** words, int count, KvCLIPrinter* printer, int level)
{
    if (!printer) {
        kvLogError(cliLogger(), "KvCLI::help: no printer");
        return;
    }
    if (count > 0) {
        CLIEntry* entry = findBest(words, count, level);
        if (entry)
            printer->print("%s\r\n", entry->help ? entry->help : "");
        else
            printer->print("No help found.\r\n");
        return;
    }
    for (CLIEntry* entry : visibleEntries(level))
        printer->print("%s", helpLines(*entry).c_str());
}

std::vector<CLIEntry*> KvCLI::visibleEntries(int level)
{
    std::vector<CLIEntry*> visible;
    KvMutexLocker lock(m_mutex.get(), c_lockFile, __LINE__, __PRETTY_FUNCTION__);
    for (CLIEntry* entry : m_entries) {
        if (entry->level <= level)
            visible.push_back(entry);
    }
    return visible;
}
