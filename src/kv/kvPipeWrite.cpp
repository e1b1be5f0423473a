#include "kv/kvPipeWrite.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <unistd.h>

ssize_t kvWriteNoSigpipe(int fd, const void* data, size_t size)
{
    sigset_t pipeOnly, previous, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigpending(&pending);
    bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);

    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    int error = 0;
    while (done < size) {
        ssize_t n = write(fd, p + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        error = n < 0 ? errno : EIO;
        break;
    }

    if (error == EPIPE && !alreadyPending) {
        // Take the SIGPIPE this write raised, so it does not fire on unblocking.
        struct timespec zero = { 0, 0 };
        while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) { }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (done == 0 && error) {
        errno = error;
        return -1;
    }
    errno = error;
    return static_cast<ssize_t>(done);
}
