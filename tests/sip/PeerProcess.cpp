/*
 * Runs helper programs for the tests and gives them temporary folders. The PeerProcess constructor
 * spawns the program as leader of a new process group, so its pid also names the group that the
 * destructor and running() signal. A m_pid of -1 means not started or already reaped, and then
 * nothing is signalled. The log goes straight from the program to a file, which log() reads afresh
 * on each call.
 */
#include "PeerProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

extern char** environ;

PeerProcess::PeerProcess(const std::vector<std::string>& args, const std::string& logPath, const std::string& workDir)
    : m_log(logPath)
{
    // posix_spawnp wants writable char pointers, so argv points into this copy, which must outlive
    // the spawn.
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Comes after descriptor 1 is opened, so that stderr shares the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    if (posix_spawnp(&m_pid, argv[0], &actions, &attr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
}

PeerProcess::~PeerProcess()
{
    if (m_pid <= 0)
        return;
    ::kill(-m_pid, SIGTERM);
    // SIGTERM gets about five seconds; then SIGKILL follows, and the blocking waitpid reaps the
    // leader.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Whatever of the group is left.
    ::kill(-m_pid, SIGKILL);
}

bool PeerProcess::running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        ::kill(-m_pid, SIGKILL);
        // The reaped pid may be reused by the system, so the destructor must not signal it again.
        m_pid = -1;
        return false;
    }
    return true;
}

std::string PeerProcess::log() const
{
    std::ifstream in(m_log);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

PeerFolder::PeerFolder(const std::string& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp overwrites the X's in place and needs a writable, zero-terminated buffer. On failure
    // m_path stays empty and the destructor removes nothing.
    std::vector<char> dir(base.begin(), base.end());
    dir.push_back(0);
    if (::mkdtemp(dir.data()))
        m_path = dir.data();
}

PeerFolder::~PeerFolder()
{
    if (m_path.empty())
        return;
    std::string cmd = "rm -rf '" + m_path + "'";
    if (std::system(cmd.c_str()) != 0) { }
}

void PeerFolder::write(const std::string& name, const std::string& text) const
{
    std::ofstream out(m_path + "/" + name);
    out << text;
}
