#include "kv/KvChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The null device is the same everywhere and writing to it changes nothing,
// so it is taken from the machine, not from the system root.
constexpr const char* c_nullDevice = "/dev/null";

struct PreparedExec {
    std::vector<char*> argv;
    int maxFd;
};

PreparedExec prepare(const std::vector<std::string>& args)
{
    PreparedExec p;
    for (const std::string& a : args)
        p.argv.push_back(const_cast<char*>(a.c_str()));
    p.argv.push_back(nullptr);
    long limit = sysconf(_SC_OPEN_MAX);
    p.maxFd = limit > 0 && limit < 65536 ? static_cast<int>(limit) : 65536;
    return p;
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void execChild(const PreparedExec& p, int in, int out, int err)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);

    int null = -1;
    int wanted[3] = { in, out, err };
    for (int target = 0; target < 3; ++target) {
        int source = wanted[target];
        if (source == KvChildProcess::c_inherit)
            continue;
        if (source == KvChildProcess::c_null) {
            if (null < 0)
                null = open(c_nullDevice, O_RDWR);
            source = null;
        }
        if (source < 0)
            continue;
        if (source == target)
            fcntl(target, F_SETFD, 0);
        else
            dup2(source, target);
    }
    if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
        for (int fd = 3; fd < p.maxFd; ++fd)
            close(fd);
    if (p.argv[0])
        execv(p.argv[0], p.argv.data());
    _exit(127);
}

int openPidFd(pid_t pid)
{
    long fd = syscall(SYS_pidfd_open, pid, 0U);
    if (fd < 0)
        return -1;
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
}

} // namespace

std::unique_ptr<KvChildProcess> KvChildProcess::spawn(const std::vector<std::string>& argv, int in, int out, int err)
{
    PreparedExec prepared = prepare(argv);
    pid_t pid = fork();
    if (pid < 0)
        return nullptr;
    if (pid == 0)
        execChild(prepared, in, out, err);
    return std::unique_ptr<KvChildProcess>(new KvChildProcess(pid, openPidFd(pid)));
}

int KvChildProcess::spawnDetached(const std::vector<std::string>& argv)
{
    PreparedExec prepared = prepare(argv);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        setsid();
        pid_t grandchild = fork();
        if (grandchild == 0)
            execChild(prepared, c_null, c_inherit, c_inherit);
        _exit(grandchild < 0 ? 1 : 0);
    }
    KvChildProcess starter(pid, openPidFd(pid));
    if (!starter.wait(-1))
        return -1;
    return WIFEXITED(starter.status()) && WEXITSTATUS(starter.status()) == 0 ? 0 : -1;
}

KvChildProcess::~KvChildProcess()
{
    if (!m_collected && !m_lost)
        kill();
    if (m_pidFd >= 0)
        close(m_pidFd);
}

bool KvChildProcess::collectNow()
{
    int status = 0;
    pid_t r;
    do {
        r = waitpid(m_pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == m_pid) {
        m_collected = true;
        m_status = status;
        return true;
    }
    if (r < 0 && errno == ECHILD)
        m_lost = true; // taken by someone else: nothing left to collect
    return false;
}

bool KvChildProcess::wait(long ms)
{
    using Clock = std::chrono::steady_clock;
    if (m_collected)
        return true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    for (;;) {
        if (collectNow())
            return true;
        if (m_lost) {
            // Collected by other code (a wait() for any child): the status is lost.
            errno = ECHILD;
            return false;
        }
        long left = ms < 0
            ? -1
            : static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (ms >= 0 && left <= 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (m_pidFd >= 0) {
            struct pollfd p = { m_pidFd, POLLIN, 0 };
            poll(&p, 1, left < 0 ? -1 : static_cast<int>(std::min<long>(left, 1 << 30)));
        } else {
            long slice = left < 0 ? 5 : std::min<long>(left, 5);
            struct timespec ts = { 0, slice * 1000000L };
            nanosleep(&ts, nullptr);
        }
    }
}

void KvChildProcess::kill()
{
    if (m_collected || m_lost)
        return;
    ::kill(m_pid, SIGKILL);
    wait(-1);
}

pid_t KvChildProcess::release()
{
    m_lost = true;
    return m_pid;
}
