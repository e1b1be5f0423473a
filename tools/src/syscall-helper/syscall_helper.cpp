// zev-syscall-helper: the system-call helper process of a panel, for a host
// that runs the program under a system root (the demo, the tests). The
// program hands it its privileged commands over the request FIFO; this one
// never acts on the machine it runs on:
//  - an action that would change the machine (interfaces, keymaps, the
//    panel's own tools, udev, anything outside the system root) is recorded
//    in the root's "/var/log/hostActions.log", as the program's own fallback
//    does, and answered as done;
//  - what is left runs only when it is one command of a fixed table, run
//    from its words as arguments, no shell between, with every path it names
//    inside the system root;
//  - anything else is refused with a line on standard error and answered -1.
//
//   zev-syscall-helper        (P7_SYSROOT names the root)
//
// Prints "ready" on standard output once it listens. Ends on SIGTERM or
// SIGINT, and when the process that started it ends.
#include "kv/KvChildProcess.h"
#include "kv/KvShellLine.h"
#include "kv/SystemCallProxyMessageAck.h"
#include "kv/SystemCallProxyMessageGeneric.h"
#include "kv/SystemCallProxyMessageNetwork.h"
#include "kv/SystemCallProxyMessageTools.h"
#include "kv/kvHostAction.h"
#include "kv/kvSysRoot.h"
#include "kv/kvSystemCall.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <glob.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* c_requestPipe = "/opt/tools/SystemCallProxy";
constexpr const char* c_ackPipe = "/opt/tools/SystemCallAck";
constexpr const char* c_domainSocket = "/opt/tools/SystemCallDomainSocket";

volatile sig_atomic_t g_stop = 0;

void onStop(int)
{
    g_stop = 1;
}

void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report(const char* format, ...)
{
    std::fputs("zev-syscall-helper: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// The programs a harmless request may run, by the name the program's lines
// use, with the file each one is. Nothing else runs. (The interface tools
// get here only in their forms that read: the forms that set are recorded.)
struct Allowed {
    const char* name;
    const char* path;
};
constexpr Allowed c_allowed[] = {
    { "test", "/usr/bin/test" },
    { "rm", "/usr/bin/rm" },
    { "mkdir", "/usr/bin/mkdir" },
    { "mv", "/usr/bin/mv" },
    { "cp", "/usr/bin/cp" },
    { "cat", "/usr/bin/cat" },
    { "ls", "/usr/bin/ls" },
    { "ping", "/usr/bin/ping" },
    { "ifconfig", "/usr/sbin/ifconfig" },
    { "iwconfig", "/usr/sbin/iwconfig" },
    { "iwlist", "/usr/sbin/iwlist" },
};

const Allowed* allowed(const std::string& program)
{
    const std::string name = program.substr(program.rfind('/') + 1);
    for (const Allowed& a : c_allowed)
        if (name == a.name)
            return &a;
    return nullptr;
}

bool under(const std::string& path, const std::string& root)
{
    return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

// Where the path really leads: itself resolved when it is there, otherwise
// its folder resolved with its last name; empty when neither resolves.
std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer))
        return buffer;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    if (slash == std::string::npos || !::realpath(folder.c_str(), buffer))
        return {};
    return std::string(buffer) + (std::string(buffer) == "/" ? "" : "/") + path.substr(slash + 1);
}

// Inside the root as written and where its links lead: a link in the root
// that points out of it takes nobody out.
bool insideRoot(const std::string& path, const std::string& root)
{
    if (path == "/dev/null")
        return true;
    if (path.find("/../") != std::string::npos || (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0))
        return false;
    if (!under(path, root))
        return false;
    std::string word = path;
    while (word.size() > root.size() + 1 && word.back() == '/')
        word.pop_back();
    if (word.size() > 2 && word.compare(word.size() - 2, 2, "/*") == 0)
        word.resize(word.size() - 2);
    const std::string real = resolved(word);
    const std::string realRoot = resolved(root);
    return !real.empty() && !realRoot.empty() && under(real, realRoot);
}

// The arguments of one allowed command, or a reason it is refused. A word
// that names a path (absolute, or with a slash) must lie inside the root; a
// trailing "/*" is expanded here, inside the root, as the shell would.
bool argumentsOf(
    const std::vector<std::string>& words, const std::string& root, std::vector<std::string>& argv, std::string& why)
{
    if (words.empty()) {
        why = "no command";
        return false;
    }
    const Allowed* program = allowed(words[0]);
    if (!program) {
        why = "[" + words[0] + "] is not a command this helper runs";
        return false;
    }
    argv = { program->path };
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool path = !word.empty() && (word[0] == '/' || word.find('/') != std::string::npos);
        if (path && (word[0] != '/' || !insideRoot(word, root))) {
            why = "[" + word + "] lies outside the system root";
            return false;
        }
        if (path && word.size() > 2 && word.compare(word.size() - 2, 2, "/*") == 0) {
            glob_t found {};
            if (::glob(word.c_str(), GLOB_NOSORT, nullptr, &found) == 0)
                for (size_t k = 0; k < found.gl_pathc; ++k)
                    argv.emplace_back(found.gl_pathv[k]);
            ::globfree(&found);
            continue;
        }
        if (word.find_first_of("*?[") != std::string::npos) {
            why = "[" + word + "] is a pattern";
            return false;
        }
        argv.push_back(word);
    }
    return true;
}

class Helper {
public:
    int run()
    {
        m_root = kvSysRoot();
        if (m_root.empty()) {
            report("no system root (P7_SYSROOT): this helper serves a program under one, never the machine");
            return 2;
        }
        // A name without a folder then stays inside the root too.
        if (::chdir(m_root.c_str()) != 0) {
            report("cannot work in the system root %s: %s", m_root.c_str(), std::strerror(errno));
            return 1;
        }
        if (!listen())
            return 1;
        std::printf("ready\n");
        std::fflush(stdout);
        while (!g_stop && ::getppid() == m_parent) {
            struct pollfd fds[2] = { { m_socket, POLLIN, 0 }, { m_requests, POLLIN, 0 } };
            if (::poll(fds, 2, 500) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
                takeDescriptor();
            if (fds[1].revents & POLLIN)
                serveOne();
        }
        ::unlink(kvSysPath(c_requestPipe).c_str());
        ::unlink(kvSysPath(c_domainSocket).c_str());
        return 0;
    }

    pid_t m_parent = 0;

private:
    // The FIFO is made under another name and moved into place once it is
    // open and the socket bound: a program that finds it finds a reader.
    bool listen()
    {
        const std::string requests = kvSysPath(c_requestPipe);
        const std::string making = requests + ".new";
        const std::string socketPath = kvSysPath(c_domainSocket);
        ::mkdir(kvSysPath("/opt/tools").c_str(), 0755);
        ::unlink(making.c_str());
        if (::mkfifo(making.c_str(), 0600) != 0) {
            report("cannot make %s: %s", making.c_str(), std::strerror(errno));
            return false;
        }
        m_requests = ::open(making.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (socketPath.size() >= sizeof address.sun_path) {
            report("the socket's path %s is too long", socketPath.c_str());
            return false;
        }
        std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
        ::unlink(socketPath.c_str());
        if (m_requests < 0 || m_socket < 0
            || ::bind(m_socket, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0
            || ::rename(making.c_str(), requests.c_str()) != 0) {
            report("cannot listen at %s: %s", requests.c_str(), std::strerror(errno));
            return false;
        }
        return true;
    }

    void takeDescriptor()
    {
        char byte;
        struct iovec data = { &byte, 1 };
        union {
            struct cmsghdr header;
            char space[CMSG_SPACE(sizeof(int))];
        } control;
        struct msghdr message = {};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control.space;
        message.msg_controllen = sizeof control.space;
        if (::recvmsg(m_socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC) <= 0)
            return;
        for (struct cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            int fd;
            std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
            // One request at a time: an older descriptor nobody took is stale.
            for (int old : m_descriptors)
                ::close(old);
            m_descriptors.assign(1, fd);
        }
    }

    bool readAll(uint8_t* buffer, size_t n)
    {
        size_t got = 0;
        while (got < n) {
            ssize_t r = ::read(m_requests, buffer + got, n - got);
            if (r > 0) {
                got += static_cast<size_t>(r);
                continue;
            }
            if (r < 0 && errno == EINTR)
                continue;
            struct pollfd p = { m_requests, POLLIN, 0 };
            // A request is written in one piece: the rest is there at once.
            if (r == 0 || errno != EAGAIN || ::poll(&p, 1, 200) <= 0)
                return false;
        }
        return true;
    }

    void discardPending()
    {
        uint8_t scrap[512];
        while (::read(m_requests, scrap, sizeof scrap) > 0) { }
    }

    void serveOne()
    {
        uint8_t buffer[SystemCallProxyMessage::c_maxLength];
        if (!readAll(buffer, SystemCallProxyMessage::c_headerLength))
            return;
        const uint32_t type = SystemCallProxyMessage::getU32(buffer);
        const uint32_t length = SystemCallProxyMessage::getU32(buffer + 4);
        if (length < SystemCallProxyMessage::c_headerLength || length > sizeof buffer
            || !readAll(buffer + 8, length - 8)) {
            report("a broken request (type %u, length %u) is dropped", type, length);
            discardPending();
            return;
        }
        if (type == SystemCallProxyType::GenericNoShellSync && m_descriptors.empty()) {
            // The descriptor is sent before the request; it may be on its way.
            struct pollfd p = { m_socket, POLLIN, 0 };
            if (::poll(&p, 1, 200) > 0)
                takeDescriptor();
        }
        const uint8_t* payload = buffer + 8;
        int result = -1;
        bool answer = true;
        switch (type) {
        case SystemCallProxyType::IfUp:
            result = recorded("ifup " + SystemCallProxyMessageIfUp(length, payload).text());
            break;
        case SystemCallProxyType::IfDown:
            result = recorded("ifdown " + SystemCallProxyMessageIfDown(length, payload).text());
            break;
        case SystemCallProxyType::IfRestart: {
            const std::string name = SystemCallProxyMessageIfRestart(length, payload).text();
            result = recorded("ifdown " + name) | recorded("ifup " + name);
            answer = false;
            break;
        }
        case SystemCallProxyType::WirelessRestartLink:
            result = recorded("/opt/tools/WiFiRestart");
            break;
        case SystemCallProxyType::Loadkeys:
            result = recorded("loadkeys " + SystemCallProxyMessageLoadkeys(length, payload).text());
            break;
        case SystemCallProxyType::Radio: {
            SystemCallProxyMessageRadio radio(length, payload);
            result = recorded("/opt/tools/radio " + radio.code() + " " + radio.interfaceName());
            break;
        }
        case SystemCallProxyType::Miniunzip:
            result = recorded("miniunzip -o " + SystemCallProxyMessageMiniunzip(length, payload).text());
            break;
        case SystemCallProxyType::Roaming: {
            SystemCallProxyMessageRoaming roaming(length, payload);
            result = recorded("/opt/tools/roam " + roaming.interfaceName() + " "
                + static_cast<char>('0' + std::min<uint32_t>(roaming.mode(), 9)));
            break;
        }
        case SystemCallProxyType::GenericAsync:
            result = shellLine(SystemCallProxyMessageGenericAsync(length, payload).text(), false);
            answer = false;
            break;
        case SystemCallProxyType::GenericSync:
            result = shellLine(SystemCallProxyMessageGenericSync(length, payload).text(), true);
            break;
        case SystemCallProxyType::GenericNoShellSync:
            result = noShell(SystemCallProxyMessageGenericNoShellSync(length, payload));
            break;
        default:
            report("request type %u is unknown; refused", type);
            break;
        }
        if (answer)
            acknowledge(type, result);
    }

    // What would change the machine is recorded, never run.
    int recorded(std::string action)
    {
        // What came through the FIFO stays one line of the record.
        std::replace_if(
            action.begin(), action.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
        report("recorded, not run: %s", action.c_str());
        return kvHostActionRecord(action) == 0 ? 0 : -1;
    }

    int refused(const std::string& line, const std::string& why)
    {
        report("refused [%s]: %s", line.c_str(), why.c_str());
        return -1;
    }

    // A shell line the program built. Its words are taken from it (quotes
    // removed, nothing expanded) and never given to a shell.
    int shellLine(const std::string& line, bool wait)
    {
        if (kvHostCommandChangesMachine(line))
            return recorded(line);
        const std::vector<KvShellCommand> commands = KvShellLine::parse(line);
        if (commands.size() != 1 || commands[0].opaque)
            return refused(line, "only one plain command runs here");
        std::vector<std::string> argv;
        std::string why;
        if (!argumentsOf(commands[0].words, m_root, argv, why))
            return refused(line, why);
        // Its output may go to one file inside the root ("> file"), its
        // errors with it ("2>&1").
        int out = STDERR_FILENO;
        int err = STDERR_FILENO;
        int file = -1;
        for (const KvShellRedirect& redirect : commands[0].redirects) {
            if (redirect.output && redirect.target.empty() && file >= 0) {
                err = file;
                continue;
            }
            if (!redirect.output || file >= 0 || redirect.target.empty() || redirect.target[0] != '/'
                || !insideRoot(redirect.target, m_root)) {
                if (file >= 0)
                    ::close(file);
                return refused(line, "only one output file inside the system root is written");
            }
            file = ::open(redirect.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (file < 0)
                return refused(line, redirect.target + ": " + std::strerror(errno));
            out = file;
        }
        int result;
        if (!wait) {
            result = file >= 0 ? refused(line, "a background command writes no file")
                               : KvChildProcess::spawnDetached(argv);
        } else {
            auto child = KvChildProcess::spawn(argv, KvChildProcess::c_null, out, err);
            result = child && child->wait(-1) ? child->status() : refused(line, "it could not be run");
        }
        if (file >= 0)
            ::close(file);
        return result;
    }

    int noShell(const SystemCallProxyMessageGenericNoShellSync& request)
    {
        const std::string& command = request.command();
        int fd = -1;
        if (!m_descriptors.empty()) {
            fd = m_descriptors.front();
            m_descriptors.clear();
        }
        int result;
        std::vector<std::string> words;
        for (size_t at = 0; (at = command.find_first_not_of(" \t", at)) != std::string::npos;) {
            const size_t end = std::min(command.find_first_of(" \t", at), command.size());
            words.push_back(command.substr(at, end - at));
            at = end;
        }
        std::vector<std::string> argv;
        std::string why;
        if (kvHostCommandChangesMachine(command)) {
            result = recorded(command);
        } else if (!argumentsOf(words, m_root, argv, why)) {
            result = refused(command, why);
        } else {
            std::string line;
            for (const std::string& word : argv)
                line += (line.empty() ? "" : " ") + word;
            int status = 0;
            result = kvSystemCall(line.c_str(), static_cast<int>(request.timeoutSeconds()), fd, &status);
            if (result == 0)
                result = status;
        }
        if (fd >= 0)
            ::close(fd);
        return result;
    }

    void acknowledge(uint32_t type, int result)
    {
        SystemCallProxyMessageAck ack(type, result, result == 0 ? 0 : errno);
        uint8_t bytes[64];
        const uint32_t n = ack.encode(bytes);
        const std::string path = kvSysPath(c_ackPipe);
        // The program holds its answer FIFO open while it waits.
        int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info;
        if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
            report("the answer to a request of type %u is lost: nobody waits at %s", type, path.c_str());
            if (fd >= 0)
                ::close(fd);
            return;
        }
        if (::write(fd, bytes, n) != static_cast<ssize_t>(n))
            report("the answer to a request of type %u was cut", type);
        ::close(fd);
    }

    std::string m_root;
    int m_requests = -1;
    int m_socket = -1;
    std::deque<int> m_descriptors;
};

} // namespace

int main()
{
    Helper helper;
    helper.m_parent = ::getppid();
    // The helper lives as long as whatever started it (tools/demo's shell,
    // which becomes the program, or a test).
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    struct sigaction action = {};
    action.sa_handler = onStop;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    if (::getppid() != helper.m_parent)
        return 0;
    return helper.run();
}
