#include "kv/KvFileReplacer.h"

#include "kv/kvLog.h"
#include "kv/kvSysRoot.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view c_TemporaryMark = ".tmp";
constexpr size_t c_RandomChars = 6; // the "XXXXXX" of mkostemp
constexpr size_t c_BufferSize = 8192;

// Flushes the folder that holds path, where the rename changed its entries.
void syncFolderOf(const std::string& path)
{
    std::string folder = std::filesystem::path(path).parent_path().string();
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// What this run's replacers hold: the temporary files still in use, and the
// targets whose leftovers from an earlier run are gone already. Never
// destroyed: a replacer may still run while the program ends.
struct RunTemporaries {
    std::mutex mutex;
    std::set<std::string> live;
    std::set<std::string> swept;
};

RunTemporaries& runTemporaries()
{
    static RunTemporaries* const run = new RunTemporaries;
    return *run;
}

// Removes the temporary files of replacements of target that a run killed
// before its rename left behind: nothing else removes them, and each kill
// during a save adds one. Those of this run's live replacers stay. With the
// run's mutex held.
void removeLeftovers(const std::string& target, const std::set<std::string>& live)
{
    const std::filesystem::path path(target);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    const std::string name = path.filename().string();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!KvFileReplacer::isTemporaryOf(entry->d_name, name))
            continue;
        const std::string leftover = folder + "/" + entry->d_name;
        struct stat st { };
        if (live.count(leftover) || ::lstat(leftover.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlink(leftover.c_str()) == 0)
            kvLogWarn(kvLogGetLogger("comps.kv"), "KvFileReplacer removed %s, left by a save that did not end",
                leftover.c_str());
    }
    ::closedir(dir);
}

} // namespace

std::string KvFileReplacer::linkTarget(const std::string& hostPath)
{
    std::string path = hostPath;
    // A loop of links ends after a few hops; the rename then replaces the
    // last link reached, as it would any other file.
    for (int hop = 0; hop < 16; ++hop) {
        char target[PATH_MAX];
        ssize_t n = readlink(path.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target)
            break;
        std::string next(target, static_cast<size_t>(n));
        if (next.front() == '/')
            path = kvSysPath(next);
        else
            path = (std::filesystem::path(path).parent_path() / next).lexically_normal().string();
    }
    return path;
}

bool KvFileReplacer::isTemporaryOf(std::string_view name, std::string_view targetName)
{
    return name.size() == targetName.size() + c_TemporaryMark.size() + c_RandomChars && name.starts_with(targetName)
        && name.substr(targetName.size()).starts_with(c_TemporaryMark);
}

KvFileReplacer::KvFileReplacer(std::string hostPath, Durability durability)
    : m_path(linkTarget(hostPath))
    , m_durability(durability)
{
    std::string tmpl = m_path + std::string(c_TemporaryMark) + std::string(c_RandomChars, 'X');
    RunTemporaries& run = runTemporaries();
    std::lock_guard<std::mutex> lock(run.mutex);
    // The first replacement of a target in this run clears what earlier runs
    // left of theirs.
    if (run.swept.insert(m_path).second)
        removeLeftovers(m_path, run.live);
    m_fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (m_fd >= 0) {
        m_tempPath = tmpl;
        run.live.insert(m_tempPath);
    }
}

KvFileReplacer::~KvFileReplacer()
{
    if (m_fd >= 0) {
        close(m_fd);
        unlink(m_tempPath.c_str());
        forgetTemporary();
    }
}

void KvFileReplacer::forgetTemporary()
{
    RunTemporaries& run = runTemporaries();
    std::lock_guard<std::mutex> lock(run.mutex);
    run.live.erase(m_tempPath);
}

bool KvFileReplacer::write(const void* data, size_t size)
{
    if (!ok())
        return false;
    const char* p = static_cast<const char*>(data);
    if (m_buffer.size() + size <= c_BufferSize) {
        m_buffer.append(p, size);
        return true;
    }
    return flushBuffer() && writeOut(p, size);
}

bool KvFileReplacer::flushBuffer()
{
    bool done = writeOut(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return done;
}

bool KvFileReplacer::writeOut(const char* p, size_t size)
{
    while (ok() && size > 0) {
        ssize_t n = ::write(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            m_error = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return ok();
}

bool KvFileReplacer::commit(mode_t modeWhenNew)
{
    struct stat old;
    return finish(stat(m_path.c_str(), &old) == 0 ? (old.st_mode & 07777) : modeWhenNew);
}

bool KvFileReplacer::commitWithMode(mode_t mode)
{
    return finish(mode);
}

bool KvFileReplacer::finish(mode_t mode)
{
    if (m_fd < 0) {
        errno = m_error ? m_error : EBADF;
        return false;
    }
    bool done = flushBuffer() && fchmod(m_fd, mode) == 0;
    done = done && (m_durability == Durability::Volatile || fsync(m_fd) == 0);
    int error = done ? 0 : (m_error ? m_error : errno);
    if (close(m_fd) != 0 && done) {
        done = false;
        error = errno;
    }
    m_fd = -1;
    if (done && rename(m_tempPath.c_str(), m_path.c_str()) == 0) {
        forgetTemporary();
        if (m_durability == Durability::Durable)
            syncFolderOf(m_path);
        return true;
    }
    error = error ? error : errno;
    unlink(m_tempPath.c_str());
    forgetTemporary();
    // The caller reports why.
    errno = error;
    return false;
}
