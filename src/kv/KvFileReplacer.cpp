#include "kv/KvFileReplacer.h"

#include "kv/kvSysRoot.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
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

KvFileReplacer::KvFileReplacer(std::string hostPath)
    : m_path(linkTarget(hostPath))
{
    std::string tmpl = m_path + std::string(c_TemporaryMark) + std::string(c_RandomChars, 'X');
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
    done = done && fsync(m_fd) == 0;
    int error = done ? 0 : (m_error ? m_error : errno);
    if (close(m_fd) != 0 && done) {
        done = false;
        error = errno;
    }
    m_fd = -1;
    if (done && rename(m_tempPath.c_str(), m_path.c_str()) == 0) {
        syncFolderOf(m_path);
        return true;
    }
    error = error ? error : errno;
    unlink(m_tempPath.c_str());
    // The caller reports why.
    errno = error;
    return false;
}
