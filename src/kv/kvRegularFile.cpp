#include "kv/kvRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

int kvOpenRegularFile(const char* path)
{
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    // Non-blocking, so that opening a FIFO returns at once; the kind is then
    // judged on what was opened, not on an earlier stat of the name.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool directory = S_ISDIR(st.st_mode);
        ::close(fd);
        errno = directory ? EISDIR : EINVAL;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int kvReadRegularFile(const char* path, int64_t limit, std::string& bytes)
{
    bytes.clear();
    const int fd = kvOpenRegularFile(path);
    if (fd < 0)
        return -1;
    struct stat st { };
    int error = ::fstat(fd, &st) != 0 ? errno : (st.st_size > limit ? EFBIG : 0);
    // One byte past the limit tells a file that grew beyond it while read.
    const std::size_t most = static_cast<std::size_t>(std::max<int64_t>(limit, 0)) + 1;
    if (error == 0)
        bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, most));
    std::size_t have = 0;
    while (error == 0) {
        if (have == bytes.size())
            bytes.resize(std::min(most, bytes.size() * 2));
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        else if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
        if (have >= most)
            error = EFBIG;
    }
    ::close(fd);
    bytes.resize(error == 0 ? have : 0);
    errno = error;
    return error == 0 ? 0 : -1;
}

const char* kvRegularFileRefusal(int error)
{
    switch (error) {
    case EINVAL:
        return "is not a regular file";
    case EISDIR:
        return "is a directory";
    case EFBIG:
        return "is larger than the limit";
    default:
        return std::strerror(error);
    }
}
