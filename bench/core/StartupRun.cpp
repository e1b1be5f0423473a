/*
 * Starts the program once as a child process, follows it through two pipes and two directory
 * watches, and returns the collected times. Old state files go first and the watches are set
 * before the spawn, so that no change the program makes can slip past. One loop then polls in
 * steps of at most 10 ms and hands log text and file events to the watcher, which stamps the first
 * sight of each milestone. The loop ends on a complete start, on the child's own end or on the
 * deadline. A child still running is then sent SIGTERM, and the log is served on until it has been
 * reaped.
 */
#include "StartupRun.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t c_tailLines = 40;
constexpr const char* c_stateFile = "fb0.var";
constexpr const char* c_counterFile = "UmData.bin";

// Sole owner of a descriptor, closed on destruction. Copying is deleted because two owners would
// close the same number twice, by which time it may belong to another file.
class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

struct Pipe {
    Fd read;
    Fd write;
    Pipe()
    {
        // The raw ends get their owners only at the bottom. Close-on-exec keeps the bench's own
        // ends out of the program, while the copies that dup2 makes on 1 and 2 survive the exec.
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::runtime_error(std::string("StartupRun pipe: ") + std::strerror(errno));
        // Only the program's end blocks: a log line is never cut short.
        ::fcntl(ends[1], F_SETFL, 0);
        read.reset(ends[0]);
        write.reset(ends[1]);
    }
};

// The environment of the bench with the program's own variables replaced.
std::vector<std::string> programEnvironment(const StartupOptions& options)
{
    // Each name carries its "=", so only the exact variable matches: "P7_ETH=" leaves a variable
    // called P7_ETH2 alone. P7_ROOT_DIR and KV_TIME_SCALE are dropped without a new value, so a
    // setting in the caller's shell does not reach the program.
    static const char* const c_replaced[]
        = { "P7_SYSROOT=", "P7_ROOT_DIR=", "P7_ETH=", "P7_FB_SIZE=", "KV_TIME_SCALE=", "GST_REGISTRY=" };
    std::vector<std::string> env { "P7_SYSROOT=" + options.root, "P7_ETH=lo", "P7_FB_SIZE=800x480",
        "GST_REGISTRY=" + options.gstRegistry };
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const char* name : c_replaced)
            replaced = replaced || std::strncmp(*e, name, std::strlen(name)) == 0;
        if (!replaced)
            env.emplace_back(*e);
    }
    return env;
}

// The pan offset of the emulated display, 0 while the file is missing.
unsigned long panOffset(const std::string& statePath)
{
    std::ifstream in(statePath);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("yoffset=", 0) == 0)
            return std::strtoul(line.c_str() + 8, nullptr, 10);
    return 0;
}

// The start counter is 0 again: four zero bytes.
bool counterIsZero(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // One byte more than the counter needs: a file of five or more bytes gives a count of 5 and a
    // shorter one less than 4, and both are refused. A missing file gives 0.
    char bytes[5] = {};
    in.read(bytes, sizeof bytes);
    return in.gcount() == 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0;
}

class Watch {
public:
    Watch(const StartupOptions& options, Clock::time_point start)
        : m_options(options)
        , m_start(start)
    {
    }

    // Takes one log line without its newline. The times are those of reading the line, not of the
    // program writing it.
    void line(const std::string& text)
    {
        mark(text, "Xml  END SystemFiles", m_figures.systemFiles);
        mark(text, "Xml  END SetupFiles", m_figures.setupPages);
        mark(text, "Xml  END ProjectFiles", m_figures.projectLoaded);
        mark(text, "Started thread[EventLoop]", m_figures.eventLoop);
        m_tail.push_back(text);
        if (m_tail.size() > c_tailLines)
            m_tail.pop_front();
    }
    // Reads until the non-blocking descriptor is empty or at its end. Text after the last newline
    // stays in pending for the next call, so a line split over two reads is still matched whole.
    // With keep false the bytes are thrown away, but they must still be read or the program would
    // block on a full pipe.
    void output(int fd, std::string& pending, bool keep)
    {
        char buffer[8192];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
            if (!keep)
                continue;
            pending.append(buffer, static_cast<std::size_t>(got));
            std::size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                line(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
    }
    void stateChanged(int inotifyFd)
    {
        // The kernel writes variable-length records here, so the buffer needs the alignment of the
        // record's header, and each step adds the header size and the name length, padding
        // included.
        alignas(inotify_event) char buffer[4096];
        bool ours = false;
        bool counter = false;
        ssize_t got;
        while ((got = ::read(inotifyFd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                ours = ours || (event->len > 0 && std::strcmp(event->name, c_stateFile) == 0);
                counter = counter || (event->len > 0 && std::strcmp(event->name, c_counterFile) == 0);
                at += sizeof(inotify_event) + event->len;
            }
        }
        // The events only say that a file changed. Its content is read once after all queued
        // events are drained, so several rewrites in one batch count as one look at the latest
        // state.
        if (ours && !m_figures.firstFlip && panOffset(m_options.root + "/dev/" + c_stateFile) != 0)
            m_figures.firstFlip = since();
        if (counter && !m_figures.startOver && counterIsZero(m_options.root + "/tmp/" + c_counterFile))
            m_figures.startOver = since();
    }
    // Start-up is over: the event loop runs, the start counter is back at 0
    // and the first pan came or had its grace.
    bool done(Clock::time_point now) const
    {
        if (!m_figures.eventLoop || !m_figures.startOver)
            return false;
        // Without a pan the wait ends a grace after the event loop: eventLoop at 2000 ms and a
        // grace of 300 ms give 2300 ms after the start. The counter must be back at 0 in either
        // case.
        return m_figures.firstFlip || now >= m_start + sinceMs(*m_figures.eventLoop) + m_options.flipGrace;
    }
    // Moves the figures out, so it is called once, as the last use of the watcher.
    StartupFigures take()
    {
        for (const std::string& text : m_tail)
            m_figures.logTail += text + "\n";
        return std::move(m_figures);
    }

private:
    static Clock::duration sinceMs(double ms)
    {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
    }
    double since() const { return std::chrono::duration<double, std::milli>(Clock::now() - m_start).count(); }
    void mark(const std::string& text, const char* marker, StartupFigures::Ms& figure)
    {
        // Tests whether the figure is set, not its value, so a repeated marker never overwrites
        // the first time.
        if (!figure && text.find(marker) != std::string::npos)
            figure = since();
    }

    // Held by reference: the options must outlive the watcher.
    const StartupOptions& m_options;
    Clock::time_point m_start;
    StartupFigures m_figures;
    std::deque<std::string> m_tail;
};

std::string describe(int status)
{
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

} // namespace

StartupFigures runStartup(const StartupOptions& options)
{
    // Each start is a first one: no raised start counter from an earlier
    // run, no pan offset left on the display.
    ::unlink((options.root + "/tmp/UmData.bin").c_str());
    ::unlink((options.root + "/dev/" + c_stateFile).c_str());

    // The directories are watched rather than the files, which have just been removed and which a
    // rename replaces with a new inode. A rename into place arrives as IN_MOVED_TO, a file written
    // directly as IN_CLOSE_WRITE.
    Fd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (inotify.get() < 0
        || ::inotify_add_watch(inotify.get(), (options.root + "/dev").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0
        || ::inotify_add_watch(inotify.get(), (options.root + "/tmp").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
        throw std::runtime_error(std::string("StartupRun inotify: ") + std::strerror(errno));
    Pipe out;
    Pipe err;

    std::vector<std::string> env = programEnvironment(options);
    // These pointers lead into the strings of env, which must not change or go away before the
    // spawn.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = options.program;
    std::string xml = "xml";
    std::string phal = "phal";
    char* argv[] = { program.data(), xml.data(), phal.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
    pid_t pid = -1;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (spawned != 0)
        throw std::runtime_error("StartupRun " + program + ": " + std::strerror(spawned));
    // With the bench's copies closed, a pipe can report its hang-up once the program's side is
    // gone.
    out.write.reset();
    err.write.reset();

    Watch watch(options, start);
    std::string outPending;
    std::string errPending;
    pollfd fds[3] = { { err.read.get(), POLLIN, 0 }, { out.read.get(), POLLIN, 0 }, { inotify.get(), POLLIN, 0 } };
    auto serve = [&](int timeoutMs) {
        ::poll(fds, 3, timeoutMs);
        watch.output(err.read.get(), errPending, true);
        watch.output(out.read.get(), outPending, false);
        watch.stateChanged(inotify.get());
    };

    int status = 0;
    rusage usage {};
    bool reaped = false;
    std::string ending;
    const Clock::time_point startEnd = start + options.startDeadline;
    for (;;) {
        serve(10);
        if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
            reaped = true;
            ending = "ended by itself during start-up (" + describe(status) + ")";
            break;
        }
        const Clock::time_point now = Clock::now();
        if (watch.done(now))
            break;
        if (now >= startEnd) {
            ending = "start-up not over within its deadline";
            break;
        }
    }

    if (!reaped) {
        ::kill(pid, SIGTERM);
        // The log keeps flowing while it ends: a full pipe would hold it up.
        const Clock::time_point endBy = Clock::now() + options.endDeadline;
        while (!reaped) {
            serve(10);
            if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
                reaped = true;
                // A reason noted earlier, such as the missed deadline, is kept. After a normal
                // start this gives, for example, "SIGTERM: exit 0".
                if (ending.empty())
                    ending = "SIGTERM: " + describe(status);
            } else if (Clock::now() >= endBy) {
                ::kill(pid, SIGKILL);
                ::wait4(pid, &status, 0, &usage);
                reaped = true;
                ending += std::string(ending.empty() ? "" : "; ") + "no end after SIGTERM, killed";
            }
        }
    }

    StartupFigures figures = watch.take();
    // Linux gives ru_maxrss in kilobytes. Each way to this point has reaped the child, so usage is
    // filled.
    figures.peakRssKb = usage.ru_maxrss;
    figures.ending = ending;
    return figures;
}
