#include "settings/StatManager.h"

#include "base/Logger.h"
#include "kv/kvFd.h"
#include "kv/kvShellQuote.h"
#include "kv/kvSysRoot.h"
#include "settings/StatManagerSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Lines of the tools' output, counted from the one after the marker line.
constexpr int c_ipLinesKept[StatManager::c_lineCount] = { 2, 3, 4, 5 };
constexpr int c_ipLinesRead = 7;
constexpr std::size_t c_ipLongestLine = 99;
constexpr int c_wirelessLinesKept[StatManager::c_lineCount] = { 0, 5, 6, 7 };
constexpr int c_wirelessLinesRead = 8;
constexpr std::size_t c_wirelessLongestLine = 159;
constexpr std::size_t c_uptimeLongestLine = 79;
constexpr const char* c_inet6Marker = "inet6 addr";

bool readLine(std::ifstream& in, std::string& line, std::size_t longest)
{
    return std::getline(in, line) && line.size() <= longest;
}

// "<tool> <interface> > <file>"; the interface name comes from the platform's
// configuration and is quoted like any outside word.
GfString toolLine(const char* tool, const GfString& interface, const char* file)
{
    std::string line = std::string(tool) + " " + kvShellQuote(interface) + " > " + kvShellQuote(kvSysPath(file));
    return GfString(line);
}

// "2:05" becomes "2 hours, 05 minutes"; other texts stay as they are.
GfString spellUptime(std::string_view text)
{
    GfString out;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i++];
        if (c != ':') {
            out += c;
            continue;
        }
        out += " hours, ";
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            out += text[i++];
        // Whatever follows the minutes takes the place of the unit.
        if (i == text.size())
            out += " minutes";
    }
    if (out.size() > c_uptimeLongestLine)
        out.resize(c_uptimeLongestLine);
    return out;
}

} // namespace

void StatManager::getLine(LineSet set, GfString* out, int index)
{
    if (!out || index < 0 || index >= c_lineCount)
        return;
    KvMutexLocker lock(m_mutex.get());
    if (const GfString* line = lines(set)[std::size_t(index)].get())
        *out = *line;
}

GfString StatManager::lineCopy(LineSet set, int index)
{
    GfString line;
    getLine(set, &line, index);
    return line;
}

void StatManager::dumpLines(LineSet set, int fd)
{
    KvMutexLocker lock(m_mutex.get());
    for (const auto& line : lines(set))
        if (line)
            kvFdPrintf(fd, "%s\r\n", line->c_str());
}

void StatManager::storeLine(LineSet set, int index, GfString line)
{
    auto stored = std::make_unique<GfString>(std::move(line));
    KvMutexLocker lock(m_mutex.get());
    lines(set)[std::size_t(index)] = std::move(stored);
}

void StatManager::clearExternalStats(LineSet set)
{
    KvMutexLocker lock(m_mutex.get());
    for (auto& line : lines(set))
        line.reset();
}

void StatManager::snapshotFailed(LineSet set)
{
    KvMutexLocker lock(m_mutex.get());
    clearExternalStats(set);
    storeLine(set, 0, set == LineSet::Ip ? c_noIpStats : c_noWirelessStats);
}

bool StatManager::snapshot(LineSet set, const char* file, const char* marker, std::size_t longestLine,
    const int (&kept)[c_lineCount], int linesRead)
{
    std::ifstream in(kvSysPath(file));
    std::string line;
    if (!in || !readLine(in, line, longestLine) || line.find(marker) == std::string::npos) {
        snapshotFailed(set);
        return false;
    }
    for (int number = 0; number < linesRead;) {
        if (!readLine(in, line, longestLine)) {
            snapshotFailed(set);
            return false;
        }
        // The line numbers are those of an interface without IPv6: its
        // address lines would shift every counter line behind them.
        if (set == LineSet::Ip && line.find(c_inet6Marker) != std::string::npos)
            continue;
        const int current = number++;
        for (int index = 0; index < c_lineCount; ++index)
            if (kept[index] == current)
                storeLine(set, index, GfString(line));
    }
    return true;
}

bool StatManager::collectIpStats()
{
    GfString interface = m_system.primaryInterface();
    if (interface.empty()) {
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Warn, "StatManager::collectIpStats no interface in use");
        snapshotFailed(LineSet::Ip);
        return false;
    }
    m_system.writeInterfaceReport(interface, kvSysPath(c_ipSnapshotFile));
    return snapshot(LineSet::Ip, c_ipSnapshotFile, "Link", c_ipLongestLine, c_ipLinesKept, c_ipLinesRead);
}

bool StatManager::collectWirelessStats()
{
    GfString interface = m_system.primaryInterface();
    if (interface.empty() || interface == m_system.wiredInterface()) {
        snapshotFailed(LineSet::Wireless);
        return false;
    }
    // The tool's result says nothing the file does not.
    m_system.runCommand(toolLine("iwconfig", interface, c_wirelessSnapshotFile).c_str());
    return snapshot(LineSet::Wireless, c_wirelessSnapshotFile, "ESSID", c_wirelessLongestLine, c_wirelessLinesKept,
        c_wirelessLinesRead);
}

void StatManager::getUptime(GfString* out)
{
    if (!out)
        return;
    *out = "Unknown";
    // The file lies where anyone may write: a link left there in its place
    // would lead the redirect of a root shell to any file it names. The file
    // is made afresh, the panel's own, before the tool writes into it; the
    // sticky directory keeps others from replacing it meanwhile.
    const std::string path = kvSysPath(c_uptimeSnapshotFile);
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Warn, "StatManager::getUptime cannot make %s: %s",
            path.c_str(), std::strerror(errno));
        return;
    }
    ::close(fd);
    std::string command = "uptime > " + kvShellQuote(path);
    int result = m_system.runCommand(command.c_str());
    if (result == -1 || result == -2)
        return;
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return;
    if (line.size() > c_uptimeLongestLine)
        line.resize(c_uptimeLongestLine);
    // "... up 2:05, load average: ..." gives "2:05".
    std::size_t up = line.find("up");
    if (up == std::string::npos)
        return;
    std::size_t start = up + 3;
    std::size_t load = start <= line.size() ? line.find("load", start) : std::string::npos;
    if (load == std::string::npos || load < start + 2)
        return;
    *out = spellUptime(std::string_view(line).substr(start, load - 2 - start));
}
