#include "kv/kvFile.h"

#include "kv/kvFilePath.h"
#include "kv/kvLog.h"
#include "kv/kvRegularFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor on every way out, keeping errno of the failure that
// ended the work.
class FdCloser {
public:
    explicit FdCloser(int fd)
        : m_fd(fd)
    {
    }
    ~FdCloser()
    {
        if (m_fd >= 0) {
            int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int m_fd;
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

int statPath(const char* path, struct stat* st)
{
    return kvFileOnPath(path, [st](const char* p) { return ::stat(p, st); });
}

bool sameFile(int fd, const std::string& path)
{
    struct stat a { };
    struct stat b { };
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string_view lastComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

uint32_t fileFlags(const struct stat& st, const char* path)
{
    uint32_t flags = c_kvFileKindOther;
    if (S_ISDIR(st.st_mode))
        flags = c_kvFileKindDirectory;
    else if (S_ISREG(st.st_mode))
        flags = c_kvFileKindRegular;
    if (st.st_mode & S_IRUSR)
        flags |= c_kvFileOwnerRead;
    if (st.st_mode & S_IWUSR)
        flags |= c_kvFileOwnerWrite;
    if (st.st_mode & S_IXUSR)
        flags |= c_kvFileOwnerExecute;
    if (lastComponent(path).starts_with('.'))
        flags |= c_kvFileHidden;
    return flags;
}

} // namespace

int kvSysFileRead(const char* path, char* buffer, int length)
{
    if (!path || !buffer || length <= 0) {
        errno = EINVAL;
        std::perror("Failed to read to sysfile\n");
        return -1;
    }
    int fd = ::open(kvFileHostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    FdCloser closer(fd);
    ssize_t n = fd < 0 ? -1 : ::read(fd, buffer, static_cast<size_t>(length));
    if (n <= 0) {
        if (n == 0)
            errno = ENODATA;
        std::perror("Failed to read to sysfile\n");
        return -1;
    }
    return static_cast<int>(n);
}

int kvSysFileWrite(const char* path, const char* text)
{
    if (!path || !text) {
        errno = EINVAL;
        std::perror("Failed to write to sysfile\n");
        return -1;
    }
    int fd = ::open(kvFileHostPath(path).c_str(), O_WRONLY | O_CLOEXEC);
    FdCloser closer(fd);
    ssize_t n = fd < 0 ? -1 : ::write(fd, text, std::strlen(text));
    if (n < 0) {
        std::perror("Failed to write to sysfile\n");
        return -1;
    }
    return static_cast<int>(n);
}

int kvFileReadLink(const char* path, char* buffer, int size)
{
    if (!path || !buffer || size <= 0) {
        errno = EINVAL;
        return -1;
    }
    const std::string hostLink = kvFileHostPath(path);
    char target[PATH_MAX];
    ssize_t n = ::readlink(hostLink.c_str(), target, sizeof target);
    if (n < 0)
        return -1;
    std::string resolved(target, static_cast<size_t>(n));
    // A relative target is read as the path it leads to from the link's folder.
    if (!resolved.starts_with('/'))
        resolved = (std::filesystem::path(hostLink).parent_path() / resolved).lexically_normal().string();
    std::string_view shown = kvFileSystemPath(resolved);
    size_t count = std::min(shown.size(), static_cast<size_t>(size));
    std::memcpy(buffer, shown.data(), count);
    return static_cast<int>(count);
}

int kvFileSymLink(const char* target, const char* linkPath)
{
    if (!target || !linkPath) {
        errno = EINVAL;
        return -1;
    }
    const std::string hostLink = kvFileHostPath(linkPath);
    std::string stored = kvFileHostPath(target);
    // Written relative to the link's folder, so that the link still leads to
    // its target when the tree (a system root, a copied user area) moves.
    if (stored.starts_with('/') && hostLink.starts_with('/')) {
        std::filesystem::path relative
            = std::filesystem::path(stored).lexically_relative(std::filesystem::path(hostLink).parent_path());
        if (!relative.empty())
            stored = relative.string();
    }
    return ::symlink(stored.c_str(), hostLink.c_str());
}

int kvFileTimeGet(const char* path, time_t* seconds, long* fraction)
{
    struct stat st { };
    if (statPath(path, &st) != 0)
        return -1;
    if (seconds)
        *seconds = st.st_mtime;
    if (fraction)
        *fraction = 0;
    return 0;
}

int64_t kvFileSizeGet(const char* path)
{
    struct stat st { };
    if (statPath(path, &st) != 0)
        return -1;
    return st.st_size;
}

int kvFileCopy(const char* source, const char* destination, int64_t limit)
{
    if (!source || !destination) {
        errno = EINVAL;
        return -1;
    }
    std::string to = kvFileHostPath(destination);
    const int fd = kvOpenRegularFile(kvFileHostPath(source).c_str());
    struct stat st { };
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size > limit) {
        const int error = fd < 0 ? errno : EFBIG;
        if (fd >= 0)
            ::close(fd);
        if (error != ENOENT)
            kvLogError(kvLogGetLogger("comps.kv"), "kvFileCopy: refused to copy [%s]: it %s", source,
                kvRegularFileRefusal(error));
        errno = error;
        return -1;
    }
    FilePtr in(::fdopen(fd, "rb"));
    if (!in) {
        FdCloser closer(fd);
        return -1;
    }
    if (sameFile(fd, to)) {
        kvLogError(kvLogGetLogger("comps.kv"), "kvFileCopy: refused to copy [%s] onto itself", source);
        errno = EINVAL;
        return -1;
    }
    FilePtr out(std::fopen(to.c_str(), "wb"));
    if (!out)
        return -1;
    char chunk[1024];
    // What the file held when it was opened: bytes added meanwhile stay out.
    int64_t left = st.st_size;
    size_t n;
    while (left > 0
        && (n = std::fread(chunk, 1, static_cast<size_t>(std::min<int64_t>(left, sizeof chunk)), in.get())) > 0) {
        if (std::fwrite(chunk, 1, n, out.get()) != n)
            return -1;
        left -= static_cast<int64_t>(n);
    }
    if (std::ferror(in.get()))
        return -1;
    // A full disk may only show when the last buffer is flushed.
    return std::fclose(out.release()) == 0 ? 0 : -1;
}

int kvFileDelete(const char* path)
{
    return kvFileOnPath(path, ::unlink);
}

int kvFileStat(const char* path, KvFileInfo* info)
{
    struct stat st { };
    if (!info) {
        errno = EINVAL;
        return -1;
    }
    if (statPath(path, &st) != 0)
        return -1;
    struct tm local { };
    localtime_r(&st.st_mtime, &local);
    info->flags = fileFlags(st, path);
    info->size = st.st_size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(st.st_size);
    info->month = static_cast<uint8_t>(local.tm_mon + 1);
    info->day = static_cast<uint8_t>(local.tm_mday);
    info->year = static_cast<uint16_t>(local.tm_year + 1900);
    info->hour = static_cast<uint8_t>(local.tm_hour);
    info->minute = static_cast<uint8_t>(local.tm_min);
    info->second = static_cast<uint8_t>(local.tm_sec);
    // The fields are in range; the reduction lets the compiler see they fit.
    std::snprintf(
        info->time, sizeof info->time, "%02u:%02u:%02u", info->hour % 100u, info->minute % 100u, info->second % 100u);
    std::snprintf(info->date, sizeof info->date, "%02u/%02u/%04u", info->month % 100u, info->day % 100u,
        static_cast<unsigned>(info->year));
    return 0;
}
