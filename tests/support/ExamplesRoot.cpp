/*
 * Runs the demo-root script as a child process over a test's root and turns the outcome into a
 * string, empty for success. The environment and arguments are built first, then the child is
 * spawned with its output going to a log inside the root, then it is polled until it exits or a
 * deadline passes. The log is read back only when the script ended unsuccessfully.
 */
#include "support/ExamplesRoot.h"

#include "kv/kvTimeScale.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// From the build, not __FILE__: a compiler cache may shorten that to a path
// relative to the build directory, which the tests do not run in.
std::filesystem::path sourceTop()
{
    return std::filesystem::path(ZEV_SOURCE_DIR);
}

} // namespace

std::string examplesDirectory()
{
    return (sourceTop() / "examples").string();
}

std::string installExamples(const TempSysRoot& root, const std::string& screenSize)
{
    const std::string script = (sourceTop() / "tools" / "demo-root").string();
    const std::string messages = root.path("/tmp/demo-root.log");
    // The screen, and the codec mixer of this build for the root's ALSA.
    std::vector<std::string> env { "P7_FB_SIZE=" + screenSize, std::string("ZEV_ALSA_CODEC=") + ZEV_ALSA_CODEC };
    // Inherited values of these two variables are skipped, or the child's environment would hold
    // each name twice.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "P7_FB_SIZE=", 11) != 0 && std::strncmp(*e, "ZEV_ALSA_CODEC=", 15) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    // envp points into the strings of env, so env must not grow or change from here until the
    // spawn.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string target = root.root();
    std::string program = script;
    char* argv[] = { program.data(), target.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added, so descriptor 2 copies the already opened log
    // and both streams land there.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, script.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so strerror takes that value and not errno.
    if (spawned != 0)
        return script + ": " + std::strerror(spawned);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kvScaledMs(30000));
    int status = 0;
    // With WNOHANG the call returns 0 while the script still runs. After the kill, a blocking
    // waitpid reaps the child so that no zombie stays behind.
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return script + ": no end within its deadline";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    std::ifstream in(messages);
    std::ostringstream text;
    // An exit of -1 in the text means that a signal ended the script.
    text << script << " exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ": " << in.rdbuf();
    return text.str();
}
