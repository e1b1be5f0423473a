#include "kv/net/kvNetDhcp.h"

#include "kv/kvLog.h"
#include "kv/kvShellQuote.h"
#include "kv/kvSysRoot.h"
#include "kv/net/kvNetFile.h"
#include "kv/net/kvNetGuard.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

KvLogger* logger()
{
    static KvLogger* const log = kvLogGetLogger("comps.kv");
    return log;
}

// A positive process id, the whole text (blanks around it allowed).
int processId(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || text[start] < '0' || text[start] > '9')
        return 0;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str() + start, &end, 10);
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
        ++end;
    if (errno != 0 || *end != '\0' || value <= 1 || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

int pidFromFile(const std::string& systemPath)
{
    std::ifstream in(systemPath, std::ios::binary);
    if (!in.is_open())
        return -1;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pid = processId(text);
    if (pid == 0 && !text.empty())
        kvLogError(logger(), "kvDhcp: refused process id [%.20s] in %s",
            text.substr(0, text.find_first_of("\r\n")).c_str(), systemPath.c_str());
    return pid;
}

bool namesInterface(const std::string& argument, const std::string& name)
{
    if (argument == name || argument == "-i" + name)
        return true;
    return argument.size() > name.size()
        && argument.compare(argument.size() - name.size() - 1, std::string::npos, "=" + name) == 0;
}

} // namespace

int kvNetFindClient(const char* pattern, const char* interfaceName)
{
    if (!kvNetInterfaceNameValid(interfaceName))
        return 0;
    std::string proc = kvSysPath("/proc");
    DIR* dir = ::opendir(proc.c_str());
    if (!dir)
        return 0;
    int best = 0;
    while (dirent* entry = ::readdir(dir)) {
        int pid = processId(entry->d_name);
        if (pid == 0 || (best && pid >= best))
            continue;
        std::ifstream in(proc + "/" + entry->d_name + "/cmdline", std::ios::binary);
        std::vector<std::string> argv;
        for (std::string arg; std::getline(in, arg, '\0');)
            argv.push_back(arg);
        if (argv.empty())
            continue;
        std::string program = argv[0].substr(argv[0].rfind('/') + 1);
        if (program.find(pattern) == std::string::npos)
            continue;
        for (size_t i = 1; i < argv.size(); ++i)
            if (namesInterface(argv[i], interfaceName))
                best = pid;
    }
    ::closedir(dir);
    return best;
}

int kvDhcpGetPid(const char* interfaceName)
{
    return kvNetFindClient("dhcpc", interfaceName);
}

int kvDhcpRenew(const char* interfaceName)
{
    std::string pidFile = kvNetSysPath("/var/udhcpc-eth0.pid", interfaceName);
    int pid = pidFile.empty() ? -1 : pidFromFile(pidFile);
    if (pid <= 0)
        return 0;
    std::string line = "kill -USR1 " + std::to_string(pid) + "  > " + kvShellQuote(kvSysPath("/var/outRR"));
    kvNetShell(line, 30, true);
    return 0;
}

int kvDhcpcdStop(const char* pidFile, const char* interfaceName)
{
    std::string file = kvNetSysPath(pidFile, interfaceName);
    int pid = file.empty() ? -1 : pidFromFile(file);
    if (pid < 0)
        pid = kvNetFindClient("dhcpcd", interfaceName);
    int result = -1;
    if (pid > 0) {
        if (!kvNetMayChange(CLONE_NEWNET, "kill -TERM " + std::to_string(pid)))
            result = 0;
        else
            result = ::kill(pid, SIGTERM) == 0 ? 0 : -1;
    }
    if (!file.empty())
        ::unlink(file.c_str());
    return result;
}

int kvDhcpcdKill()
{
    if (!kvNetMayChange(CLONE_NEWNET, "/sbin/dhcpcd -k"))
        return 0;
    return kvNetRunHere({ "/sbin/dhcpcd", "-k" }, 0) == -1 ? 1 : 0;
}
