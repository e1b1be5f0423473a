// Network namespaces that a test makes for itself with "ip netns add" and
// removes when it ends, and a thread that runs the code under test inside
// one (and in a UTS namespace of its own, so host names stay there too).
// Nothing here touches the machine's own interfaces, routes or host name.
#pragma once

#include "kv/KvChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class NetNamespace {
public:
    NetNamespace()
    {
        static std::atomic<int> count { 0 };
        m_name = "zevt" + std::to_string(::getpid()) + "n" + std::to_string(count++);
        if (!command({ "netns", "add", m_name })) {
            m_reason = "ip netns add is not permitted here";
            m_name.clear();
        }
    }
    ~NetNamespace()
    {
        if (!m_name.empty())
            command({ "netns", "del", m_name });
    }
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    bool ok() const { return !m_name.empty(); }
    const std::string& name() const { return m_name; }
    const std::string& reason() const { return m_reason; }

    // "ip -n <name> args..."; true when it exits 0 within 10 s.
    bool ip(std::vector<std::string> args) const
    {
        args.insert(args.begin(), { "-n", m_name });
        return command(args);
    }

    // argv run inside the namespace ("ip netns exec").
    std::vector<std::string> exec(std::vector<std::string> argv) const
    {
        argv.insert(argv.begin(), { "/bin/ip", "netns", "exec", m_name });
        return argv;
    }

    // Runs fn on a thread of its own inside the namespace; false (fn not run)
    // when the thread could not enter it.
    bool run(const std::function<void()>& fn) const
    {
        bool entered = false;
        std::thread t([&] {
            int fd = ::open(("/run/netns/" + m_name).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            entered = ::setns(fd, CLONE_NEWNET) == 0 && ::unshare(CLONE_NEWUTS) == 0;
            ::close(fd);
            if (entered)
                fn();
        });
        t.join();
        return entered;
    }

    static bool command(std::vector<std::string> args)
    {
        args.insert(args.begin(), "/bin/ip");
        std::unique_ptr<KvChildProcess> child = KvChildProcess::spawn(args);
        if (!child)
            return false;
        if (!child->wait(10000)) {
            child->kill();
            return false;
        }
        return WIFEXITED(child->status()) && WEXITSTATUS(child->status()) == 0;
    }

private:
    std::string m_name;
    std::string m_reason;
};

#define NETNS_OR_SKIP(ns)                                                                                              \
    if (!(ns).ok())                                                                                                    \
    GTEST_SKIP() << (ns).reason()

// The calling thread's route table as the kernel prints it.
inline std::string threadRouteTable()
{
    std::ifstream in("/proc/thread-self/net/route");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
