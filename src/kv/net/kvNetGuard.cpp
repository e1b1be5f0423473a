#include "kv/net/kvNetGuard.h"

#include "kv/KvChildProcess.h"
#include "kv/KvSystemCallProxyInterface.h"
#include "kv/kvHostAction.h"
#include "kv/kvShellQuote.h"
#include "kv/kvSysRoot.h"
#include "kv/kvSystemCall.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sched.h>
#include <sys/stat.h>

namespace {

struct NsId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
    bool operator==(const NsId& o) const { return known && o.known && dev == o.dev && ino == o.ino; }
};

NsId nsOf(const std::string& path)
{
    struct stat st { };
    NsId id;
    if (::stat(path.c_str(), &st) == 0) {
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        id.known = true;
    }
    return id;
}

const char* kindOf(int nsType)
{
    return nsType == CLONE_NEWUTS ? "uts" : "net";
}

// The namespaces the process started in, taken before main runs, while it
// has one thread.
struct Initial {
    NsId net = nsOf("/proc/self/ns/net");
    NsId uts = nsOf("/proc/self/ns/uts");
};
const Initial g_initial;

// A network namespace that "ip netns add" made: it is listed in /run/netns.
bool listedByIp(const NsId& self)
{
    DIR* dir = ::opendir("/run/netns");
    if (!dir)
        return false;
    bool found = false;
    while (dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.' && nsOf(std::string("/run/netns/") + e->d_name) == self)
            found = true;
    ::closedir(dir);
    return found;
}

// The machine's namespace is the one of process 1, or, where that cannot be
// looked at, the one this process started in. A thread in neither (or in a
// network namespace that ip made) is in one of its caller's own; one whose
// namespace cannot be told is taken to be in the machine's.
bool inMachineNamespace(int nsType)
{
    NsId self = nsOf(std::string("/proc/thread-self/ns/") + kindOf(nsType));
    if (!self.known)
        return true;
    if (nsType != CLONE_NEWUTS && listedByIp(self))
        return false;
    NsId init = nsOf(std::string("/proc/1/ns/") + kindOf(nsType));
    if (init.known)
        return self == init;
    return self == (nsType == CLONE_NEWUTS ? g_initial.uts : g_initial.net);
}

} // namespace

KvNetReach kvNetReach(int nsType)
{
    if (!kvSysRootActive())
        return KvNetReach::Machine;
    return inMachineNamespace(nsType) ? KvNetReach::Held : KvNetReach::Namespace;
}

bool kvNetMayChange(int nsType, std::string_view what)
{
    if (kvNetReach(nsType) != KvNetReach::Held)
        return true;
    kvNetRecord(what);
    return false;
}

void kvNetRecord(std::string_view what)
{
    kvHostActionRecord(what);
}

bool kvNetInterfaceNameValid(const char* name)
{
    if (!name || !*name || name[0] == '-')
        return false;
    size_t n = std::strlen(name);
    if (n > 15 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* c = name; *c; ++c) {
        bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_'
            || *c == '.' || *c == ':' || *c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::string kvNetShellLine(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty())
            line += ' ';
        line += kvShellQuote(w);
    }
    return line;
}

int kvNetRunHere(const std::vector<std::string>& argv, int timeoutSeconds)
{
    std::unique_ptr<KvChildProcess> child = KvChildProcess::spawn(argv);
    if (!child)
        return -1;
    if (!child->wait(timeoutSeconds >= 1 ? timeoutSeconds * 1000L : -1)) {
        child->kill();
        return -1;
    }
    return child->lost() ? -1 : child->status();
}

int kvNetShell(const std::string& line, long timeoutSeconds, bool changesNetwork)
{
    switch (kvNetReach(CLONE_NEWNET)) {
    case KvNetReach::Namespace:
        // The helper lives in the machine's namespace and would act there.
        return kvNetRunHere({ "/bin/sh", "-c", line }, static_cast<int>(timeoutSeconds));
    case KvNetReach::Held:
        if (changesNetwork) {
            kvNetRecord(line);
            return 0;
        }
        break;
    case KvNetReach::Machine:
        break;
    }
    return KvSystemCallProxyInterface::getInstance()->systemCall(line.c_str(), true, timeoutSeconds);
}

int kvNetNoShell(const std::string& command, int timeoutSeconds, int outputFd)
{
    if (kvNetReach(CLONE_NEWNET) == KvNetReach::Namespace) {
        int status = 0;
        int r = kvSystemCall(command.c_str(), timeoutSeconds, outputFd, &status);
        return r != 0 ? r : status;
    }
    return KvSystemCallProxyInterface::getInstance()->systemCallNoShell(
        command.c_str(), timeoutSeconds, outputFd, true);
}
