#include "kv/KvSystemStream.h"

#include "kv/KvFileReplacer.h"
#include "kv/KvSystemCallProxyInterface.h"
#include "kv/kvFilePath.h"
#include "kv/kvLog.h"
#include "kv/kvShellQuote.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long c_helperLimitSeconds = 30;

KvLogger* logger()
{
    return kvLogGetLogger("comps.kv");
}

bool hasParentComponent(std::string_view path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

int writeText(const char* path, std::string_view text)
{
    if (!path)
        return -1;
    std::string hostPath = kvFileHostPath(path);
    int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // A kernel control file may refuse the value only when it is closed.
    ok = close(fd) == 0 && ok;
    if (!ok)
        kvLogError(
            logger(), "KvSystemStream::writeString: writing %s failed: %s", hostPath.c_str(), std::strerror(errno));
    return ok ? 0 : -1;
}

} // namespace

int KvSystemStream::fileExists(const char* path)
{
    if (!path)
        return 0;
    const std::string hostPath = kvFileHostPath(path);
    struct stat st;
    if (stat(hostPath.c_str(), &st) == 0)
        return 1;
    // Only a path the program may not look into goes to the helper.
    if (errno != EACCES)
        return 0;
    std::string command = "test -e " + kvShellQuote(hostPath);
    return KvSystemCallProxyInterface::getInstance()->systemCall(command.c_str(), true, c_helperLimitSeconds) == 0 ? 1
                                                                                                                   : 0;
}

int KvSystemStream::removeAll(const char* path)
{
    if (!path)
        return -1;
    std::string_view target(path);
    bool contents = target.size() >= 2 && target.substr(target.size() - 2) == "/*";
    if (contents)
        target.remove_suffix(2);
    while (target.size() > 1 && target.back() == '/')
        target.remove_suffix(1);
    if (target.empty() || target == "/" || hasParentComponent(target)) {
        kvLogError(logger(), "KvSystemStream::removeAll: refusing to remove [%s]", path);
        return -1;
    }
    const std::string hostPath = kvFileHostPath(std::string(target).c_str());
    // Removed in the program like "rm -rf": a missing path is no error, links
    // are removed, not followed.
    std::error_code error;
    if (!contents) {
        std::filesystem::remove_all(hostPath, error);
    } else if (std::filesystem::is_directory(hostPath, error)) {
        for (std::filesystem::directory_iterator entry(hostPath, error), end; !error && entry != end;
             entry.increment(error))
            if (std::filesystem::remove_all(entry->path(), error); error)
                break;
    } else {
        error.clear();
    }
    if (!error)
        return 0;
    // Only what the program may not remove goes to the helper, which may.
    if (error != std::errc::permission_denied && error != std::errc::operation_not_permitted) {
        kvLogError(logger(), "KvSystemStream::removeAll: removing [%s] failed: %s", path, error.message().c_str());
        return -1;
    }
    std::string command = "rm -rf " + kvShellQuote(hostPath);
    if (contents)
        command += "/*";
    return KvSystemCallProxyInterface::getInstance()->systemCall(command.c_str(), true, c_helperLimitSeconds);
}

int KvSystemStream::writeString(const char* path, const char* text)
{
    return writeText(path, text ? std::string_view(text) : std::string_view());
}

int KvSystemStream::writeInt(const char* path, const char* prefix, int value)
{
    std::string text = prefix ? prefix : "";
    text += std::to_string(value);
    return writeText(path, text);
}

int KvSystemStream::writeULongWithPrefix(const char* path, const char* prefix, unsigned long value)
{
    std::string text = prefix ? prefix : "";
    text += std::to_string(value);
    return writeText(path, text);
}

int KvSystemStream::writeULong(const char* path, unsigned long value)
{
    return writeULongWithPrefix(path, nullptr, value);
}

int KvSystemStream::copyMatchingLines(const char* inPath, const char* pattern, const char* outPath)
{
    if (!inPath || !outPath)
        return -1;
    std::ifstream in(kvFileHostPath(inPath));
    if (!in)
        return -1;
    std::ofstream out(kvFileHostPath(outPath), std::ios::trunc);
    if (!out)
        return -1;
    int count = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (pattern && line.find(pattern) == std::string::npos)
            continue;
        out << line << '\n';
        ++count;
    }
    out.close();
    return out ? count : -1;
}

int KvSystemStream::copyFile(const char* source, const char* destination)
{
    if (!source)
        return 0;
    if (!destination)
        return -1;
    std::string from = kvFileHostPath(source);
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        kvLogError(logger(), "KvSystemStream::copyFile: cannot open %s: %s", from.c_str(), std::strerror(errno));
        return -1;
    }
    struct stat info;
    mode_t mode = fstat(in, &info) == 0 ? (info.st_mode & 07777) : 0644;
    KvFileReplacer out(kvFileHostPath(destination));
    char buffer[16384];
    bool readOk = true;
    size_t copied = 0;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            readOk = false;
        if (n <= 0)
            break;
        if (!out.write(buffer, static_cast<size_t>(n)))
            break;
        copied += static_cast<size_t>(n);
    }
    close(in);
    if (!readOk || !out.commit(mode)) {
        kvLogError(logger(), "KvSystemStream::copyFile: copying %s to %s failed", source, destination);
        return -1;
    }
    // Nothing copied is no copy: the destination is left empty, and callers
    // (a firmware kit, a factory settings file) take an empty source for the
    // failure it most likely is.
    return copied == 0 ? -1 : 0;
}
