#include "kv/kvSystemCall.h"

#include "kv/KvChildProcess.h"
#include "kv/kvLog.h"
#include "kv/kvPipeWrite.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int c_timeoutResult = 203;
// A line longer than this reaches the output in pieces, each one a line.
constexpr size_t c_maxLine = 254;

KvLogger* logger()
{
    return kvLogGetLogger("comps.kv");
}

// A command that failed or hung is reported on standard error, whatever the
// log levels: the commands run here are the ones the panel cannot do without.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}

std::vector<std::string> splitWords(const char* command)
{
    std::vector<std::string> words;
    std::string word;
    for (const char* p = command;; ++p) {
        bool blank = *p == '\0' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f';
        if (!blank) {
            word += *p;
            continue;
        }
        if (!word.empty())
            words.push_back(std::move(word));
        word.clear();
        if (*p == '\0')
            return words;
    }
}

// Owns a descriptor of this call.
struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};

// Passes the child's output on as "\r" + line, each line whole.
class LineForwarder {
public:
    explicit LineForwarder(int outputFd)
        : m_out(outputFd)
    {
    }

    void take(const char* data, size_t size)
    {
        m_pending.append(data, size);
        size_t start = 0;
        for (;;) {
            size_t newline = m_pending.find('\n', start);
            size_t end = newline == std::string::npos ? std::string::npos : newline + 1;
            if (end == std::string::npos || end - start > c_maxLine) {
                if (m_pending.size() - start < c_maxLine)
                    break;
                end = start + c_maxLine;
            }
            emit(m_pending.data() + start, end - start);
            start = end;
        }
        m_pending.erase(0, start);
    }

    void finish()
    {
        if (!m_pending.empty())
            emit(m_pending.data(), m_pending.size());
        m_pending.clear();
        kvWriteNoSigpipe(m_out, "\r\n", 2);
    }

private:
    void emit(const char* line, size_t size)
    {
        std::string out = "\r";
        out.append(line, size);
        kvWriteNoSigpipe(m_out, out.data(), out.size());
    }

    int m_out;
    std::string m_pending;
};

// Reads what the pipe holds now; false at end of file.
bool readAvailable(int fd, LineForwarder& forwarder)
{
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            forwarder.take(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

} // namespace

int kvSystemCall(const char* command, int timeoutSeconds, int outputFd, int* exitStatus)
{
    using Clock = std::chrono::steady_clock;
    if (!command) {
        kvLogError(logger(), "kvSystemCall() called without a command");
        return -1;
    }

    Fd readEnd, writeEnd;
    bool capture = false;
    if (outputFd > 0) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) {
            readEnd.fd = ends[0];
            writeEnd.fd = ends[1];
            fcntl(readEnd.fd, F_SETFL, O_NONBLOCK);
            capture = true;
        }
    }

    int out = capture ? writeEnd.fd : KvChildProcess::c_null;
    std::unique_ptr<KvChildProcess> child
        = KvChildProcess::spawn(splitWords(command), KvChildProcess::c_null, out, out);
    if (!child) {
        report("kvSystemCall() Failed to fork thread; errno=%d (%s)\n", errno, std::strerror(errno));
        return -1;
    }
    writeEnd.reset();

    // The limit counts from the start: a command that keeps printing cannot
    // outlast it, and the helper's answer (limit + 3 s) always comes in time.
    const bool limited = timeoutSeconds >= 1;
    const auto deadline = Clock::now() + std::chrono::seconds(limited ? timeoutSeconds : 0);
    LineForwarder forwarder(outputFd);
    bool childEnded = false;
    for (;;) {
        if (!childEnded)
            childEnded = child->ended() || child->lost();
        if (childEnded && capture) {
            // What the child wrote is in the pipe; a grandchild that keeps the
            // pipe open does not hold the call.
            readAvailable(readEnd.fd, forwarder);
            forwarder.finish();
            capture = false;
        }
        if (childEnded)
            break;

        int left = -1;
        if (limited) {
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (ms <= 0) {
                if (outputFd > 0)
                    kvWriteNoSigpipe(outputFd, "Error - command timed out\r\n", 27);
                report("kvSystemCall() Timed Out after %d seconds; errno=%d (%s)\n", timeoutSeconds, ETIMEDOUT,
                    std::strerror(ETIMEDOUT));
                child->kill();
                return c_timeoutResult;
            }
            left = static_cast<int>(std::min<long long>(ms, 1 << 30));
        }

        struct pollfd fds[2];
        nfds_t n = 0;
        if (capture)
            fds[n++] = { readEnd.fd, POLLIN, 0 };
        if (child->endFd() >= 0)
            fds[n++] = { child->endFd(), POLLIN, 0 };
        else
            left = left < 0 ? 5 : std::min(left, 5);
        int ready = poll(fds, n, left);
        if (ready > 0 && capture && fds[0].revents) {
            if (!readAvailable(readEnd.fd, forwarder)) {
                forwarder.finish();
                capture = false;
            }
        }
    }

    if (!child->collected()) {
        int e = errno;
        report("kvSystemCall() System call [%s] Error waiting for command completion; pid=%d; status=%d, "
               "errno=%d (%s)\n",
            command, static_cast<int>(child->pid()), child->status(), e, std::strerror(e));
        return -1;
    }
    int status = child->status();
    if (!WIFEXITED(status)) {
        report("kvSystemCall() System call [%s] Abnormal termination, child pid (%d); status=%d, errno=%d (%s)\n",
            command, static_cast<int>(child->pid()), status, errno, std::strerror(errno));
        return -1;
    }
    if (exitStatus)
        *exitStatus = WEXITSTATUS(status);
    return 0;
}

int kvPopen2(const char* command, int* fromChild, int* toChild)
{
    if (!command || !fromChild || !toChild)
        return -1;
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return -1;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return -1;
    }
    std::unique_ptr<KvChildProcess> child
        = KvChildProcess::spawn({ "/bin/sh", "-c", command }, input[0], output[1], KvChildProcess::c_inherit);
    close(input[0]);
    close(output[1]);
    if (!child) {
        close(input[1]);
        close(output[0]);
        return -1;
    }
    *fromChild = output[0];
    *toChild = input[1];
    return static_cast<int>(child->release());
}
