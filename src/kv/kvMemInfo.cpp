#include "kv/kvMemInfo.h"

#include "kv/kvSysRoot.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <strings.h>
#include <sys/sysinfo.h>

namespace {

// meminfo lines are short; anything past this is not a figure we read.
constexpr size_t c_maxLine = 80;

bool readSysinfo(struct sysinfo& info)
{
    return sysinfo(&info) == 0;
}

uint64_t unitBytes(const struct sysinfo& info)
{
    return info.mem_unit ? info.mem_unit : 1;
}

uint64_t cachedBytes(const char* meminfoPath)
{
    std::ifstream in(meminfoPath);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > c_maxLine)
            line.resize(c_maxLine);
        char name[c_maxLine + 1] = "";
        char unit[c_maxLine + 1] = "";
        unsigned long long number = 0;
        int fields = std::sscanf(line.c_str(), "%80s %llu %80s", name, &number, unit);
        if (fields < 1 || std::string_view(name).rfind("Cached:", 0) != 0)
            continue;
        if (fields < 2)
            return 0;
        if (strncasecmp(unit, "kB", 2) == 0)
            return number << 10;
        if (strncasecmp(unit, "MB", 2) == 0)
            return number << 20;
        return number;
    }
    return 0;
}

} // namespace

uint64_t kvMemTotalGet()
{
    struct sysinfo info;
    return readSysinfo(info) ? info.totalram * unitBytes(info) : 0;
}

uint64_t kvMemFreeGet()
{
    struct sysinfo info;
    return readSysinfo(info) ? info.freeram * unitBytes(info) : 0;
}

uint64_t kvMemAvailableFrom(const char* meminfoPath, const struct sysinfo& info)
{
    return cachedBytes(meminfoPath) + (uint64_t(info.freeram) + info.bufferram) * unitBytes(info);
}

uint64_t kvMemAvailableGet()
{
    struct sysinfo info;
    if (!readSysinfo(info))
        return 0;
    std::string path = kvSysPath("/proc/meminfo");
    return kvMemAvailableFrom(path.c_str(), info);
}
