// Real telnet clients against the console: each negotiates, shows the
// greeting and prompt, runs a command; socat as a raw byte peer sees the
// exact negotiation answer.
#include "TelnetFixture.h"

#include "support/ReadUntil.h"
#include "support/TestDeadline.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <vector>

extern char** environ;

namespace {

// A client program with its standard input and output on pipes.
class PeerProcess {
public:
    explicit PeerProcess(std::vector<std::string> args)
    {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~PeerProcess()
    {
        if (m_in >= 0)
            ::close(m_in);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool started() const { return m_pid > 0; }
    void send(const std::string& text) { [[maybe_unused]] ssize_t n = ::write(m_in, text.data(), text.size()); }
    bool waitFor(const std::string& expected, int ms = 10000)
    {
        return readUntil(m_out, m_output, expected, std::chrono::milliseconds(ms));
    }
    const std::string& output() const { return m_output; }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_output;
};

struct PeerCase {
    const char* name;
    std::vector<std::string> command; // the port is appended
};

class RealClient : public TelnetFixture, public ::testing::WithParamInterface<PeerCase> { };

TEST_P(RealClient, GetsGreetingAndRunsACommand)
{
    TestDeadline deadline(60);
    startServer();
    std::vector<std::string> args = GetParam().command;
    args.push_back(std::to_string(port));
    PeerProcess peer(args);
    ASSERT_TRUE(peer.started());
    ASSERT_TRUE(peer.waitFor("Welcome to TestPanel v1.2.3 (c) test")) << peer.output();
    ASSERT_TRUE(peer.waitFor(">")) << peer.output();
    peer.send("mem\n");
    EXPECT_TRUE(peer.waitFor("The largest free block of memory is 4096 bytes.")) << peer.output();
    peer.send("get sn\n");
    EXPECT_TRUE(peer.waitFor("Serial Number: SN123")) << peer.output();
}

INSTANTIATE_TEST_SUITE_P(Peer, RealClient,
    ::testing::Values(PeerCase { "InetutilsTelnet", { "/usr/bin/inetutils-telnet", "127.0.0.1" } },
        PeerCase { "BusyboxTelnet", { "/usr/bin/busybox", "telnet", "127.0.0.1" } }),
    [](const auto& info) { return info.param.name; });

// socat carries raw bytes both ways: the greeting and each option answer
// arrive exactly as the console sends them.
TEST_F(TelnetFixture, SocatSeesTheExactBytes)
{
    TestDeadline deadline(60);
    startServer();
    PeerProcess peer({ "/usr/bin/socat", "-", "TCP:127.0.0.1:" + std::to_string(port) });
    ASSERT_TRUE(peer.started());
    ASSERT_TRUE(peer.waitFor(">"));
    EXPECT_EQ(peer.output(), "\xff\xfb\x01\r\nWelcome to TestPanel v1.2.3 (c) test\r\n>");
    peer.send("\xff\xfb\x18\xff\xfd\x1f\xff\xfd\x03");
    ASSERT_TRUE(peer.waitFor("\xff\xfb\x03"));
    EXPECT_EQ(peer.output().substr(peer.output().find('>') + 1), "\xff\xfe\x18\xff\xfc\x1f\xff\xfb\x03");
}

} // namespace
