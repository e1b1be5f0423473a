#include "kv/KvChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The null device is the same everywhere and writing to it changes nothing,
// so it is taken from the machine, not from the system root.
constexpr const char* c_nullDevice = "/dev/null";

// posix_spawn starts the child without copying the program's address space
// (a large program on a small board), and reports a program that cannot be
// executed as an error of its own.
class SpawnSetup {
public:
    SpawnSetup(int in, int out, int err)
    {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_init(&m_attr);
        int wanted[3] = { in, out, err };
        for (int target = 0; target < 3; ++target) {
            if (wanted[target] == KvChildProcess::c_null)
                posix_spawn_file_actions_addopen(&m_actions, target, c_nullDevice, O_RDWR, 0);
            else if (wanted[target] >= 0)
                posix_spawn_file_actions_adddup2(&m_actions, wanted[target], target);
        }
        // Descriptors of other code that lack close-on-exec stay here.
        posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&m_attr, &none);
        posix_spawnattr_setsigdefault(&m_attr, &all);
        posix_spawnattr_setflags(&m_attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // 0 and the child's id, or the error.
    int start(const std::vector<std::string>& args, pid_t& pid)
    {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (args.empty())
            return ENOENT;
        return posix_spawn(&pid, argv[0], &m_actions, &m_attr, argv.data(), environ);
    }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attr;
};

// The child could not be made at all (as opposed to a program that cannot run).
bool outOfResources(int error)
{
    return error == EAGAIN || error == ENOMEM;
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
    SpawnSetup setup(in, out, err);
    pid_t pid = -1;
    int error = setup.start(argv, pid);
    if (error == 0)
        return std::unique_ptr<KvChildProcess>(new KvChildProcess(pid, openPidFd(pid)));
    if (outOfResources(error)) {
        errno = error;
        return nullptr;
    }
    // As a shell would report it: the command ran and exited with 127.
    std::unique_ptr<KvChildProcess> gone(new KvChildProcess(-1, -1));
    gone->m_collected = true;
    gone->m_status = W_EXITCODE(127, 0);
    return gone;
}

int KvChildProcess::spawnDetached(const std::vector<std::string>& argv)
{
    // The shell starts the command in the background and ends at once; the
    // command is adopted by init, so nobody has to collect it.
    std::vector<std::string> viaShell = { "/bin/sh", "-c", "\"$0\" \"$@\" &" };
    viaShell.insert(viaShell.end(), argv.begin(), argv.end());
    auto starter = spawn(viaShell, c_null, c_inherit, c_inherit);
    if (!starter || !starter->wait(-1))
        return -1;
    return WIFEXITED(starter->status()) && WEXITSTATUS(starter->status()) == 0 ? 0 : -1;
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
            : static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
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
