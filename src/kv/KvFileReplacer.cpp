#include "kv/KvFileReplacer.h"

#include "kv/kvSysRoot.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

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

KvFileReplacer::KvFileReplacer(std::string hostPath)
    : m_path(linkTarget(hostPath))
{
    std::string tmpl = m_path + ".tmpXXXXXX";
    m_fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (m_fd >= 0)
        m_tempPath = tmpl;
}

KvFileReplacer::~KvFileReplacer()
{
    if (m_fd >= 0) {
        close(m_fd);
        unlink(m_tempPath.c_str());
    }
}

bool KvFileReplacer::write(const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (ok() && size > 0) {
        ssize_t n = ::write(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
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
    if (!ok())
        return false;
    bool done = fchmod(m_fd, mode) == 0;
    done = done && fsync(m_fd) == 0;
    int error = done ? 0 : errno;
    if (close(m_fd) != 0 && done) {
        done = false;
        error = errno;
    }
    m_fd = -1;
    if (done && rename(m_tempPath.c_str(), m_path.c_str()) == 0)
        return true;
    error = error ? error : errno;
    unlink(m_tempPath.c_str());
    // The caller reports why.
    errno = error;
    return false;
}
