/*
 * Runs real commands through kvSystemCall and kvPopen2 and checks result, exit status, passed-on
 * output, duration and leftover children. The return value tells how the run itself went: 0 when
 * the command ended by itself, 203 on a time-out, -1 when a signal killed it; the command's exit
 * status comes back through the pointer. Output is collected in a file under the system root and
 * read after the call. Many tests end by checking that the process has no child left.
 */
#include "kv/kvLog.h"
#include "kv/kvSystemCall.h"
#include "support/TempSysRoot.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The command's output collected in a file of the system root.
class Output {
public:
    explicit Output(const TempSysRoot& root)
        : m_path(root.path("/tmp/output"))
    {
        // O_TRUNC gives an empty file to start with; O_CLOEXEC closes this descriptor in a program
        // a child executes.
        m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    ~Output() { close(m_fd); }
    int fd() const { return m_fd; }
    // Reads by path through a stream of its own, so the write position of m_fd does not move.
    std::string text() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string m_path;
    int m_fd;
};

// True when this process has no child left, collected or not.
bool noChildren()
{
    int status;
    // waitpid gives 0 while a child still runs and its pid when it had ended uncollected; -1 with
    // ECHILD is left for no child at all. Finding an ended child collects it, so a second call may
    // give another result.
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

double secondsOf(const std::function<void()>& f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

class SystemCall : public SysRootTest { };

TEST_F(SystemCall, EchoOutputIsCapturedLineByLine)
{
    Output out(sysroot);
    // -5 is no exit status, so a status that was never written is recognised.
    int status = -5;
    EXPECT_EQ(kvSystemCall("/bin/echo hello", 5, out.fd(), &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.text(), "\rhello\n\r\n");
    EXPECT_TRUE(noChildren());
}

TEST_F(SystemCall, WordsAreSplitAtBlanksWithoutAShell)
{
    Output out(sysroot);
    int status = -5;
    EXPECT_EQ(kvSystemCall("/bin/echo  'a;b'\t$HOME  *", 5, out.fd(), &status), 0);
    // Two blanks or a tab separate words without making empty ones, and echo joins them with
    // single blanks. The quotes, $HOME and * arrive as typed because no shell sees them.
    EXPECT_EQ(out.text(), "\r'a;b' $HOME *\n\r\n");
}

TEST_F(SystemCall, LastLineWithoutNewlineAndLongLines)
{
    Output out(sysroot);
    std::string word(300, 'x');
    int status = -5;
    EXPECT_EQ(kvSystemCall(("/bin/printf " + word).c_str(), 5, out.fd(), &status), 0);
    // Lines are passed on in pieces of up to 254 characters, each after a carriage return: 300
    // becomes 254 + 46. The missing newline is not added.
    EXPECT_EQ(out.text(), "\r" + word.substr(0, 254) + "\r" + word.substr(254) + "\r\n");
}

TEST_F(SystemCall, MissingProgramExitsWith127)
{
    int status = -5;
    // A program that cannot be started is no failure of the call: the result is 0 and the 127
    // shows in the status alone.
    EXPECT_EQ(kvSystemCall("/nonexistent/program arg", 5, 0, &status), 0);
    EXPECT_EQ(status, 127);
    EXPECT_TRUE(noChildren());
}

TEST_F(SystemCall, ExitStatusIsPassedOn)
{
    int status = -5;
    // The command is split at blanks, yet sh needs its script as one word. ${IFS} passes the split
    // unchanged and becomes a blank inside the shell.
    EXPECT_EQ(kvSystemCall("/bin/sh -c exit${IFS}3", 5, 0, &status), 0);
    EXPECT_EQ(status, 3);
}

TEST_F(SystemCall, SleepTimesOutWith203AndLeavesNoZombie)
{
    Output out(sysroot);
    int status = -5;
    int result = 0;
    double took = secondsOf([&] { result = kvSystemCall("/bin/sleep 10", 1, out.fd(), &status); });
    EXPECT_EQ(result, 203);
    // On a time-out there is no exit status, so the caller's variable stays as it was.
    EXPECT_EQ(status, -5);
    EXPECT_EQ(out.text(), "Error - command timed out\r\n");
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 5.0);
    EXPECT_TRUE(noChildren());
}

TEST_F(SystemCall, TheLimitHoldsForACommandThatKeepsTalking)
{
    // A line every 0.1 s: a limit that started over with each output would never run out.
    sysroot.write("/tmp/talk.sh", "while :; do echo x; sleep 0.1; done\n");
    Output out(sysroot);
    int result = 0;
    std::string command = "/bin/sh " + sysroot.path("/tmp/talk.sh");
    double took = secondsOf([&] { result = kvSystemCall(command.c_str(), 1, out.fd(), nullptr); });
    EXPECT_EQ(result, 203);
    EXPECT_LT(took, 5.0);
    EXPECT_NE(out.text().find("\rx\n"), std::string::npos);
    EXPECT_TRUE(noChildren());
}

TEST_F(SystemCall, KilledBySignalIsMinusOne)
{
    int status = -5;
    EXPECT_EQ(kvSystemCall("/bin/sh -c kill${IFS}-KILL${IFS}$$", 5, 0, &status), -1);
    EXPECT_TRUE(noChildren());
}

TEST_F(SystemCall, CallsWithoutCaptureReturnWhenTheChildEnds)
{
    int first = -5, second = -5;
    double took = secondsOf([&] {
        EXPECT_EQ(kvSystemCall("/bin/true", 0, 0, &first), 0);
        // 0 and -1 as descriptor both mean that no output is collected.
        EXPECT_EQ(kvSystemCall("/bin/false", 0, -1, &second), 0);
    });
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_LT(took, 5.0);
}

TEST_F(SystemCall, ABackgroundGrandchildDoesNotHoldTheCall)
{
    // The background sleep inherits the output and keeps it open for 30 s. The call must return
    // when the shell ends, not when the output is closed.
    sysroot.write("/tmp/fork.sh", "sleep 30 &\necho started\n");
    Output out(sysroot);
    std::string command = "/bin/sh " + sysroot.path("/tmp/fork.sh");
    int status = -5;
    double took = secondsOf([&] { EXPECT_EQ(kvSystemCall(command.c_str(), 10, out.fd(), &status), 0); });
    EXPECT_EQ(status, 0);
    EXPECT_LT(took, 5.0);
    EXPECT_NE(out.text().find("\rstarted\n"), std::string::npos);
}

TEST_F(SystemCall, ThreadsRunCommandsAtOnce)
{
    std::vector<std::thread> threads;
    std::atomic<int> good { 0 };
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            int status = -5;
            // Each thread expects another exit status, from 0 to 3, so a status handed to the
            // wrong thread is noticed.
            std::string command = "/bin/sh -c exit${IFS}" + std::to_string(i);
            if (kvSystemCall(command.c_str(), 5, 0, &status) == 0 && status == i)
                ++good;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good, 4);
    EXPECT_TRUE(noChildren());
}

TEST_F(SystemCall, OtherChildrenAreLeftAlone)
{
    pid_t mine = fork();
    if (mine == 0) {
        usleep(300 * 1000);
        // _exit ends the forked copy at once, without running the test program's own exit
        // handlers.
        _exit(9);
    }
    int status = -5;
    EXPECT_EQ(kvSystemCall("/bin/true", 5, 0, &status), 0);
    int theirs = 0;
    // Still finds the child with its status 9. Had kvSystemCall waited for any child instead of
    // its own, this could fail with -1.
    EXPECT_EQ(waitpid(mine, &theirs, 0), mine);
    EXPECT_EQ(WEXITSTATUS(theirs), 9);
}

TEST_F(SystemCall, Popen2ConnectsBothWays)
{
    int from = -1, to = -1;
    int pid = kvPopen2("tr a-z A-Z", &from, &to);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(write(to, "shout\n", 6), 6);
    // tr ends when its input does; without this close the read loop below would never see the end
    // of the output.
    close(to);
    char buffer[16] = {};
    std::string got;
    ssize_t n;
    while ((n = read(from, buffer, sizeof buffer)) > 0)
        got.append(buffer, static_cast<size_t>(n));
    close(from);
    int status;
    // The caller has to collect the process itself, by the pid that kvPopen2 returned.
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(got, "SHOUT\n");
}

// A command that hangs or dies is reported on standard error in its own
// words, also with the layer's logger switched off.
struct FailureRow {
    const char* name;
    const char* command;
    // In seconds.
    int limit;
    int result;
    const char* report;
};

inline void PrintTo(const FailureRow& row, std::ostream* os)
{
    *os << row.name;
}

class SystemCallFailure : public SysRootTest, public ::testing::WithParamInterface<FailureRow> { };

TEST_P(SystemCallFailure, IsReportedOnStandardError)
{
    KvLogger* log = kvLogGetLogger("comps.kv");
    const int level = kvLogGetLevel(log);
    kvLogSetLevel(log, 0);
    int status = -5;
    ::testing::internal::CaptureStderr();
    const int result = kvSystemCall(GetParam().command, GetParam().limit, 0, &status);
    const std::string err = ::testing::internal::GetCapturedStderr();
    kvLogSetLevel(log, level);
    EXPECT_EQ(result, GetParam().result);
    // The texts stop before errno and the pid, which differ from run to run.
    EXPECT_NE(err.find(GetParam().report), std::string::npos) << err;
    EXPECT_TRUE(noChildren());
}

// The signal's report repeats the command as it was given, with ${IFS} not expanded.
INSTANTIATE_TEST_SUITE_P(Reports, SystemCallFailure,
    ::testing::Values(
        FailureRow { "TimeOut", "/bin/sleep 10", 1, 203, "kvSystemCall() Timed Out after 1 seconds; errno=" },
        FailureRow { "Signal", "/bin/sh -c kill${IFS}-KILL${IFS}$$", 5, -1,
            "kvSystemCall() System call [/bin/sh -c kill${IFS}-KILL${IFS}$$] Abnormal termination, child pid (" }),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });
