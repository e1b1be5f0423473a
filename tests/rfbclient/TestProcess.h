// A program started for one test (an X server, a VNC server, the fixture
// server): optionally with pipes to its standard input and from its standard
// output and with a pipe on descriptor 3 (X servers' -displayfd). It is
// killed and collected when the object goes, so no test leaves one behind.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the child
// gets the test's environment.
extern char** environ;

class TestProcess {
public:
    // A pipe not asked for leaves its descriptor at -1; write() then returns false and the read
    // methods return an empty line at once.
    struct Pipes {
        bool input = false;
        bool output = false;
        bool fd3 = false;
    };

    // Reports failure through started() alone, so ask that before using the pipes. args[0] is the
    // program, looked up on PATH.
    TestProcess(const std::vector<std::string>& args, Pipes pipes, const std::string& errorFile = "/dev/null")
    {
        int in[2] = { -1, -1 }, out[2] = { -1, -1 }, three[2] = { -1, -1 };
        // Close-on-exec keeps the pipe ends out of the child and of programs started later. The
        // copies that dup2 makes on 0, 1 and 3 do not inherit the flag, so those stay open.
        if ((pipes.input && ::pipe2(in, O_CLOEXEC) != 0) || (pipes.output && ::pipe2(out, O_CLOEXEC) != 0)
            || (pipes.fd3 && ::pipe2(three, O_CLOEXEC) != 0))
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (pipes.input)
            posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // Without a pipe, standard output shares errorFile with standard error. Both open it for
        // appending, so neither overwrites the other's text.
        if (pipes.output)
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (pipes.fd3)
            posix_spawn_file_actions_adddup2(&actions, three[1], 3);
        std::vector<char*> argv;
        // posix_spawnp wants pointers to writable characters, hence the copy. It is complete
        // before the pointers are taken and must live until the spawn returns.
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Its own process group, so that a kill reaches what it starts.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawnp(&m_pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        m_input = in[1];
        m_output = out[0];
        m_fd3 = three[0];
        // The parent must give up the child's ends: while it held a write end itself, a read would
        // not see the end of file when the child exits.
        for (int fd : { in[0], out[1], three[1] })
            if (fd >= 0)
                ::close(fd);
    }
    ~TestProcess()
    {
        kill();
        for (int fd : { m_input, m_output, m_fd3 })
            if (fd >= 0)
                ::close(fd);
    }
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // The negative pid signals the whole group; the second signal reaches the process itself even
    // if it has left that group. waitpid then collects it, so no zombie remains. Resetting m_pid
    // makes a repeated call harmless, as the number may by then belong to another process.
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    // A short write counts as failure. The text goes out as it is, so the caller adds any line
    // feed.
    bool write(const std::string& text) const
    {
        return m_input >= 0 && ::write(m_input, text.data(), text.size()) == ssize_t(text.size());
    }
    // One line of its standard output (or of descriptor 3) without the line
    // feed; empty when none came within timeoutMs.
    std::string readLine(int timeoutMs = 10000) { return readLineFrom(m_output, m_outBuffer, timeoutMs); }
    std::string readFd3Line(int timeoutMs = 10000) { return readLineFrom(m_fd3, m_fd3Buffer, timeoutMs); }

private:
    static std::string readLineFrom(int fd, std::string& buffer, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (fd >= 0) {
            // The buffer is searched before waiting: if one read brings "12\n34\n", the first call
            // returns "12" and the next returns "34" without touching the descriptor. An
            // unfinished line stays in the buffer for a later call.
            const size_t at = buffer.find('\n');
            if (at != std::string::npos) {
                std::string line = buffer.substr(0, at);
                buffer.erase(0, at + 1);
                return line;
            }
            // Recomputed each round, so timeoutMs limits the whole call and not each chunk.
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            pollfd wait { fd, POLLIN, 0 };
            if (left <= 0 || ::poll(&wait, 1, int(left)) <= 0)
                break;
            char chunk[256];
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            // Zero is the end of the output. Text after the last line feed is not returned, and an
            // empty line looks the same to the caller as none.
            if (got <= 0)
                break;
            buffer.append(chunk, size_t(got));
        }
        return {};
    }

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_fd3 = -1;
    std::string m_outBuffer;
    std::string m_fd3Buffer;
};
