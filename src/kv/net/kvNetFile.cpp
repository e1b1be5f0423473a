#include "kv/net/kvNetFile.h"

#include "kv/KvFileReplacer.h"
#include "kv/kvLog.h"
#include "kv/kvSysRoot.h"
#include "kv/net/RedHatNetworkFiles.h"
#include "kv/net/kvNetGuard.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

KvLogger* logger()
{
    static KvLogger* const log = kvLogGetLogger("comps.kv");
    return log;
}

} // namespace

void kvNetPathForInterface(std::string& path, const char* interfaceName)
{
    if (!interfaceName)
        return;
    size_t at = path.find("eth0");
    if (at == std::string::npos)
        return;
    if (!kvNetInterfaceNameValid(interfaceName)) {
        kvLogError(logger(), "kvNetPathForInterface: refused interface name [%s] for %s", interfaceName, path.c_str());
        path.clear();
        return;
    }
    path.replace(at, 4, interfaceName);
}

std::string kvNetSysPath(const char* path, const char* interfaceName)
{
    if (!path || !*path)
        return {};
    std::string p(path);
    kvNetPathForInterface(p, interfaceName);
    return p.empty() ? p : kvSysPath(p);
}

bool kvNetInterfacePath(char* buffer, size_t size, const char* prefix, const char* interfaceName, const char* who)
{
    buffer[0] = '\0';
    if (!kvNetInterfaceNameValid(interfaceName)) {
        kvLogError(logger(), "%s: refused interface name [%s]", who, interfaceName ? interfaceName : "(null)");
        return false;
    }
    int n = std::snprintf(buffer, size, "%s%s", prefix, interfaceName);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        kvLogError(logger(), "%s: path %s%s longer than %zu bytes, refused", who, prefix, interfaceName, size - 1);
        buffer[0] = '\0';
        return false;
    }
    return true;
}

bool kvNetReadLines(const std::string& systemPath, std::vector<std::string>& lines)
{
    if (systemPath.empty())
        return false;
    std::ifstream in(systemPath, std::ios::binary);
    if (!in.is_open())
        return false;
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::move(line));
    return !in.bad();
}

bool kvNetWriteLines(const std::string& systemPath, const std::vector<std::string>& lines, mode_t newMode)
{
    if (systemPath.empty()) {
        errno = EINVAL;
        return false;
    }
    std::string content;
    for (const std::string& line : lines) {
        content += line;
        content += '\n';
    }
    KvFileReplacer out(systemPath);
    return out.write(content) && out.commit(newMode);
}

bool ReplaceLine(const char* path, const char* interfaceName, const std::string& key, const std::string& replacement,
    bool onlyIfDifferent)
{
    return kvNetReplaceLine(path, interfaceName, key, replacement, onlyIfDifferent, false);
}

bool kvNetReplaceLine(const char* path, const char* interfaceName, const std::string& key,
    const std::string& replacement, bool onlyIfDifferent, bool secret)
{
    auto report = [&](const char* how) {
        int e = errno;
        kvLogError(logger(),
            "kvNet ReplaceLine(): Could not open [%s] for %s: interface: %s, key: %s, replacement: %s "
            "errno=0x%08x (%s)",
            path ? path : "(null)", how, interfaceName ? interfaceName : "(null)", key.c_str(),
            secret ? "(not shown)" : replacement.c_str(), static_cast<unsigned>(e), std::strerror(e));
    };
    std::string file = kvNetSysPath(path, interfaceName);
    std::vector<std::string> lines;
    errno = 0;
    if (key.empty() || !kvNetReadLines(file, lines)) {
        if (key.empty() || file.empty())
            errno = EINVAL;
        report("reading");
        return false;
    }
    std::vector<std::string> out;
    out.reserve(lines.size());
    bool changed = false;
    for (std::string& line : lines) {
        if (line.empty())
            continue;
        if (line.compare(0, key.size(), key) == 0) {
            changed = onlyIfDifferent ? line != replacement : true;
            out.push_back(replacement);
        } else {
            out.push_back(std::move(line));
        }
    }
    if (!kvNetWriteLines(file, out)) {
        report("writing");
        return false;
    }
    return changed;
}

int kvIfcfgKeyGet(const char* path, const char* interfaceName, const std::string& key, std::string* value)
{
    std::vector<std::string> lines;
    if (!value || !kvNetReadLines(kvNetSysPath(path, interfaceName), lines))
        return -1;
    int result = -1;
    for (const std::string& line : lines) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        size_t eq = line.find('=');
        *value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        result = 0;
    }
    return result;
}

bool kvNetFileOpen(std::fstream& stream, const char* path, const char* interfaceName, bool truncate)
{
    stream.clear();
    std::string file = kvNetSysPath(path, interfaceName);
    if (!file.empty()) {
        auto mode = std::ios::in | std::ios::out | std::ios::binary;
        stream.open(file, truncate ? mode | std::ios::trunc : mode);
    }
    if (stream.is_open())
        return true;
    kvLogError(logger(), "kvNet: failed to open file %s", path ? path : "(null)");
    return false;
}

int kvIfcfgExists(const char* interfaceName, NetworkFiles* files)
{
    if (!files)
        files = RedHatNetworkFiles::defaultFiles();
    std::string file = kvNetSysPath(files->getInterfaceFile(), interfaceName);
    struct stat st { };
    return !file.empty() && ::stat(file.c_str(), &st) == 0 ? 1 : 0;
}
