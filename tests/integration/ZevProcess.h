// One run of the built zev under a test's system root; standard output and
// error go to one file under the root, in order. A run still alive when the
// object goes is killed.
#pragma once

#include "support/ReadyPeer.h"
#include "support/TempSysRoot.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

class ZevProcess {
public:
    static constexpr const char* c_outputFile = "/var/log/zev.out";

    // The child shares the calling thread's namespaces: a thread that
    // entered a network namespace starts zev inside it.
    ZevProcess(const TempSysRoot& root, std::vector<std::string> args)
        : m_output(root.path(c_outputFile))
    {
        std::string program = std::string(ZEV_BIN_DIR) + "/zev";
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ZevProcess()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ZevProcess(const ZevProcess&) = delete;
    ZevProcess& operator=(const ZevProcess&) = delete;

    // What every start of zev in these tests shares: GStreamer keeps its
    // plug-in registry under the root, not in $HOME; the root directory and
    // time scale are the program's defaults; the control link stays on
    // loopback.
    static void prepareEnvironment(const TempSysRoot& root)
    {
        ::setenv("GST_REGISTRY", root.path("/tmp/gst-registry.bin").c_str(), 1);
        ::unsetenv("P7_ROOT_DIR");
        ::unsetenv("KV_TIME_SCALE");
        ::setenv("P7_ETH", "lo", 1);
    }

    // The panel's system-call helper under the root, as tools/demo runs it:
    // the program hands it its privileged requests, and it records those
    // that would change the machine. Null when it did not come up.
    static std::unique_ptr<ReadyPeer> startSystemCallHelper()
    {
        auto helper = std::make_unique<ReadyPeer>("zev-syscall-helper", std::vector<std::string> {});
        return helper->ready() ? std::move(helper) : nullptr;
    }

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    void signal(int number) { ::kill(m_pid, number); }

    // The exit status, or -1 when it did not end in time (or not normally).
    int wait(std::chrono::milliseconds deadline)
    {
        auto end = std::chrono::steady_clock::now() + deadline;
        while (!m_reaped) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_reaped = true;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_status;
    }

private:
    std::string m_output;
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = -1;
};
