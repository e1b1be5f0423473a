#include "kv/kvFd.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

int kvFdReadLine(int fd, char* buffer, int size)
{
    if (!buffer || size <= 0) {
        errno = EINVAL;
        return -1;
    }
    int count = 0;
    while (count < size) {
        char c;
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (count == 0)
                return -1;
            buffer[count] = '\0';
            return count + 1;
        }
        if (c == '\n' || c == '\0') {
            buffer[count] = '\0';
            return count + 1;
        }
        buffer[count++] = c;
    }
    return count;
}

int kvFdPrintf(int fd, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0)
        return -1;
    if (length >= static_cast<int>(sizeof text))
        length = sizeof text - 1;
    // A client that went away must only fail the write, not raise SIGPIPE.
    ssize_t n = ::send(fd, text, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK)
        n = ::write(fd, text, static_cast<size_t>(length));
    return static_cast<int>(n);
}

int64_t kvFdSizeGet(int fd)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return -1;
    return st.st_size;
}

int kvFdCloseOnExec(int fd, bool on)
{
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0)
        return -1;
    flags = on ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC);
    return ::fcntl(fd, F_SETFD, flags);
}
