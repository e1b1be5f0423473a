// The microcontroller simulator (tests/peers/matrix) for one test: it links
// its end of a pseudo-terminal pair under the system root and speaks the
// wire format there; the test drives it over its standard input and reads
// the frames the panel sent from its standard output.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

class MatrixSimulator {
public:
    using Clock = std::chrono::steady_clock;

    MatrixSimulator(const std::string& root, const std::string& link = "/dev/ttymxc1")
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> args { "/usr/bin/python3", MATRIX_SIM, "--root", root, "--link", link };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
        m_ready = m_pid > 0 && waitLine("ready", std::chrono::seconds(20));
    }
    ~MatrixSimulator()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            for (int i = 0; i < 100 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
            }
        }
        if (m_in >= 0)
            ::close(m_in);
        if (m_out >= 0)
            ::close(m_out);
    }
    MatrixSimulator(const MatrixSimulator&) = delete;
    MatrixSimulator& operator=(const MatrixSimulator&) = delete;

    bool ready() const { return m_ready; }

    // One control command; true once the simulator confirmed it.
    bool command(const std::string& line)
    {
        std::string text = line + "\n";
        if (::write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return false;
        return waitLine("ok", std::chrono::seconds(10));
    }

    // Waits for a line that starts with prefix, taking it and every line
    // before it; the full line in found.
    bool waitLine(const std::string& prefix, std::chrono::milliseconds timeout, std::string* found = nullptr)
    {
        const auto end = Clock::now() + timeout;
        for (;;) {
            while (!m_lines.empty()) {
                std::string line = m_lines.front();
                m_lines.pop_front();
                if (line.rfind(prefix, 0) == 0) {
                    if (found)
                        *found = line;
                    return true;
                }
                m_skipped.push_back(line);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || !readMore(static_cast<int>(left)))
                return false;
        }
    }
    // Lines passed over by waitLine (frames received while waiting for "ok").
    std::vector<std::string> takeSkipped()
    {
        std::vector<std::string> out;
        out.swap(m_skipped);
        return out;
    }

private:
    bool readMore(int timeoutMs)
    {
        pollfd p { m_out, POLLIN, 0 };
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buf[4096];
        ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n <= 0)
            return false;
        m_partial.append(buf, static_cast<size_t>(n));
        for (size_t nl; (nl = m_partial.find('\n')) != std::string::npos;) {
            m_lines.push_back(m_partial.substr(0, nl));
            m_partial.erase(0, nl + 1);
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    bool m_ready = false;
    std::string m_partial;
    std::deque<std::string> m_lines;
    std::vector<std::string> m_skipped;
};
