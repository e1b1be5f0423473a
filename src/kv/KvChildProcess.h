// A child process that the code which started it also collects, by its own
// process id. Nothing here installs a SIGCHLD handler, changes a signal mask
// or calls wait() for "any child", so children of other code are left alone
// and several threads may run commands at once.
//
// The end of the child is watched through a process descriptor (pidfd) where
// the kernel has one, else by polling its status every few milliseconds.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class KvChildProcess {
public:
    // What a standard descriptor of the child is connected to: a descriptor of
    // the caller, the null device, or the caller's own.
    static constexpr int c_null = -1;
    static constexpr int c_inherit = -2;

    // Starts argv[0] (a full path; PATH is not searched) with argv as its
    // arguments. The child gets an empty signal mask, default signal actions
    // and no descriptors but the three given. A program that cannot be
    // executed counts as a child that exited with status 127. Null when no
    // process can be made (errno set).
    static std::unique_ptr<KvChildProcess> spawn(
        const std::vector<std::string>& argv, int in = c_null, int out = c_null, int err = c_null);

    // Starts argv in the background and returns at once: a shell starts it
    // and ends, so init adopts it and nobody has to collect it. 0, or -1
    // when it could not be started.
    static int spawnDetached(const std::vector<std::string>& argv);

    // Kills and collects a child that is still running.
    ~KvChildProcess();
    KvChildProcess(const KvChildProcess&) = delete;
    KvChildProcess& operator=(const KvChildProcess&) = delete;

    pid_t pid() const { return m_pid; }

    // A descriptor that becomes readable when the child ends, or -1 when the
    // kernel offers none (then poll with ended()).
    int endFd() const { return m_pidFd; }

    // Waits at most ms milliseconds (-1: without limit) for the child to end
    // and collects it. True once collected; false on time-out, or when it
    // cannot be collected (errno set; ECHILD when something else took it).
    bool wait(long ms);
    bool ended() { return wait(0); }

    // True after wait() has collected the child; status() is then its wait
    // status (WIFEXITED, WEXITSTATUS ...).
    bool collected() const { return m_collected; }
    // True when other code collected the child first; its status is lost.
    bool lost() const { return m_lost; }
    int status() const { return m_status; }

    // SIGKILL, then collects.
    void kill();

    // Gives the child up: the caller collects it by its process id.
    pid_t release();

private:
    KvChildProcess(pid_t pid, int pidFd)
        : m_pid(pid)
        , m_pidFd(pidFd)
    {
    }
    bool collectNow();

    pid_t m_pid;
    int m_pidFd;
    bool m_collected = false;
    bool m_lost = false; // collected by other code; the status is unknown
    int m_status = 0;
};
