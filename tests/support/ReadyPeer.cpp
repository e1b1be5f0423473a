/*
 * Spawns a peer with its standard output on a pipe and blocks in the constructor until the peer
 * reports ready, ends its output or 10 seconds pass. No failure is thrown: ready() stays false.
 * The process id is the shared state, and -1 means there is nothing to stop.
 */
#include "support/ReadyPeer.h"
#include "support/KvTestUtil.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ReadyPeer::ReadyPeer(const std::string& program, const std::vector<std::string>& args)
{
    std::string path = std::string(ZEV_BIN_DIR) + "/" + program;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // Close-on-exec keeps both pipe ends out of the peer, apart from the copy made as its
    // descriptor 1.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With this end left open, a peer that died would never show up as end of stream below.
    close(out[1]);

    // Gathered across reads, since the word may arrive in pieces.
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_pid > 0 && seen.find("ready\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        struct pollfd p = { out[0], POLLIN, 0 };
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[64];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    m_ready = seen.find("ready\n") != std::string::npos;
}

ReadyPeer::~ReadyPeer()
{
    stop();
}

void ReadyPeer::stop()
{
    // Makes a second stop() harmless, and keeps kill() from getting -1, which would signal every
    // process it may reach.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status;
    bool gone = eventually([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, std::chrono::milliseconds(2000));
    if (!gone) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
}
