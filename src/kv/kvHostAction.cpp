#include "kv/kvHostAction.h"

#include "kv/KvShellLine.h"
#include "kv/kvLog.h"
#include "kv/kvSysRoot.h"
#include "kv/kvTimeStamp.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Words = std::vector<std::string>;

bool among(std::string_view word, std::initializer_list<std::string_view> set)
{
    return std::find(set.begin(), set.end(), word) != set.end();
}

std::string_view baseName(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool underRoot(std::string_view path, const std::string& root)
{
    return path.size() >= root.size() && path.substr(0, root.size()) == root
        && (path.size() == root.size() || path[root.size()] == '/');
}

std::string workingDirectory()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// A file the command may write stays inside the system root.
bool writableTarget(std::string_view path, const std::string& root, const std::string& cwd)
{
    if (path == "/dev/null")
        return true;
    if (!path.empty() && path.front() == '/')
        return underRoot(path, root) && path.find("/../") == std::string_view::npos;
    return underRoot(cwd, root) && path.find("..") == std::string_view::npos;
}

bool anyWord(const Words& w, std::initializer_list<std::string_view> set)
{
    for (size_t i = 1; i < w.size(); ++i)
        if (among(w[i], set))
            return true;
    return false;
}

size_t countArguments(const Words& w)
{
    size_t n = 0;
    for (size_t i = 1; i < w.size(); ++i)
        n += w[i].empty() || w[i][0] != '-';
    return n;
}

enum class Kind { ReadOnly, WritesFiles, WritesHere, Changes };

// What a command does by its program name and words.
Kind kindOf(std::string_view program, const Words& w)
{
    if (among(program,
            { "test", "[", "echo", "exit", ":", "cd", "wait", "printf", "cat", "ls", "grep", "egrep", "fgrep", "head",
                "tail", "wc", "cut", "sort", "uniq", "tr", "true", "false", "sleep", "ps", "pidof", "pgrep", "df", "du",
                "basename", "dirname", "expr", "uname", "id", "whoami", "cmp", "diff", "md5sum", "sha1sum", "sha256sum",
                "stat", "readlink", "realpath", "which", "ping", "ping6", "nslookup", "iwlist", "iwgetid", "free",
                "uptime", "sync", "find", "file", "od", "hexdump", "strings" }))
        return program == "find" && anyWord(w, { "-delete", "-exec", "-execdir", "-ok", "-fprint" }) ? Kind::Changes
                                                                                                     : Kind::ReadOnly;
    if (program == "awk") {
        for (const std::string& word : w)
            if (word.find("system") != std::string::npos || word.find_first_of(">|") != std::string::npos)
                return Kind::Changes;
        return Kind::ReadOnly;
    }
    if (program == "sed")
        return std::any_of(w.begin() + 1, w.end(), [](const std::string& s) { return s.rfind("-i", 0) == 0; })
            ? Kind::WritesFiles
            : Kind::ReadOnly;
    if (program == "date")
        return std::all_of(w.begin() + 1, w.end(),
                   [](const std::string& s) { return !s.empty() && (s[0] == '+' || s == "-u" || s == "-R"); })
            ? Kind::ReadOnly
            : Kind::Changes;
    if (program == "hostname")
        return w.size() == 1 ? Kind::ReadOnly : Kind::Changes;
    if (among(program, { "ifconfig", "iwconfig" }))
        return countArguments(w) <= 1 ? Kind::ReadOnly : Kind::Changes;
    if (program == "ip")
        return anyWord(w,
                   { "add", "del", "delete", "change", "replace", "set", "flush", "append", "prepend", "up", "down",
                       "exec", "attach", "detach" })
            ? Kind::Changes
            : Kind::ReadOnly;
    if (program == "route")
        return anyWord(w, { "add", "del", "delete" }) ? Kind::Changes : Kind::ReadOnly;
    if (program == "sysctl")
        return std::any_of(w.begin() + 1, w.end(),
                   [](const std::string& s) { return s == "-w" || s.find('=') != std::string::npos; })
            ? Kind::Changes
            : Kind::ReadOnly;
    if (among(program, { "tar", "unzip", "miniunzip", "gunzip", "gzip", "bunzip2", "xz", "unxz", "cpio" }))
        return Kind::WritesHere;
    if (among(program,
            { "rm", "rmdir", "mkdir", "mv", "cp", "ln", "touch", "chmod", "chown", "chgrp", "truncate", "tee", "dd",
                "install", "mkfifo" }))
        return Kind::WritesFiles;
    return Kind::Changes;
}

bool commandChangesMachine(const KvShellCommand& command, const std::string& root, const std::string& cwd)
{
    if (command.opaque)
        return true;
    for (const KvShellRedirect& r : command.redirects)
        if (r.output && !r.target.empty() && !writableTarget(r.target, root, cwd))
            return true;

    Words w = command.words;
    // Leading assignments and plain wrappers do not change what runs.
    while (!w.empty() && (w[0].find('=') != std::string::npos || among(baseName(w[0]), { "exec", "nohup", "busybox" })))
        w.erase(w.begin());
    if (w.empty())
        return false;
    std::string_view program = baseName(w[0]);
    if (w[0].find('/') != std::string::npos && w[0].rfind("/bin/", 0) != 0 && w[0].rfind("/usr/bin/", 0) != 0
        && w[0].rfind("/sbin/", 0) != 0 && w[0].rfind("/usr/sbin/", 0) != 0)
        return true; // a program of the panel's own, such as "/opt/tools/radio"

    switch (kindOf(program, w)) {
    case Kind::ReadOnly:
        return false;
    case Kind::Changes:
        return true;
    case Kind::WritesHere:
        if (!underRoot(cwd, root))
            return true;
        [[fallthrough]];
    case Kind::WritesFiles:
        for (size_t i = 1; i < w.size(); ++i) {
            std::string_view word = w[i];
            if (program == "dd") {
                if (word.rfind("of=", 0) != 0)
                    continue;
                word.remove_prefix(3);
            } else if (!word.empty() && word[0] == '-') {
                continue;
            }
            if (program == "chmod" && i == 1)
                continue; // the mode
            if ((program == "chown" || program == "chgrp") && i == 1)
                continue; // the owner
            if (!writableTarget(word, root, cwd))
                return true;
        }
        return false;
    }
    return true;
}

} // namespace

bool kvHostCommandChangesMachine(std::string_view line)
{
    if (!kvSysRootActive())
        return false;
    std::string root = kvSysRoot();
    std::string cwd = workingDirectory();
    for (const KvShellCommand& command : KvShellLine::parse(line))
        if (commandChangesMachine(command, root, cwd))
            return true;
    return false;
}

int kvHostActionRecord(std::string_view what)
{
    std::string path = kvSysPath(c_kvHostActionLog);
    char stamp[32];
    kvTimeStamp(stamp, sizeof stamp);
    std::string line = std::string(stamp) + " " + std::string(what) + "\n";
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        kvLogError(
            kvLogGetLogger("comps.kv"), "kvHostActionRecord: cannot open %s: %s", path.c_str(), std::strerror(errno));
        return -1;
    }
    bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : -1;
}

void kvHostSyncFileSystems()
{
    if (!kvSysRootActive())
        ::sync();
}
