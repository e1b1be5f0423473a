// A stand-in for the panel's watchdog process, for tests: it makes the FIFO
// "/tmp/WdMonitorPipe" under a system root, reads whatever the program's
// clients write and appends it, unchanged, to a record file. It supervises
// nothing.
//
//   peer_watchdog --root DIR --record FILE
//
// Prints "ready" on standard output when it reads; ends on SIGTERM.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_stop { false };

void onTerm(int)
{
    g_stop = true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string root, recordPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--root")
            root = argv[i + 1];
        else if (option == "--record")
            recordPath = argv[i + 1];
    }
    if (root.empty() || recordPath.empty()) {
        std::fprintf(stderr, "usage: %s --root DIR --record FILE\n", argv[0]);
        return 2;
    }
    struct sigaction action = {};
    action.sa_handler = onTerm;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    std::string fifo = root + "/tmp/WdMonitorPipe";
    unlink(fifo.c_str());
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        std::perror("watchdog: mkfifo");
        return 1;
    }
    // Read-write: the FIFO keeps a reader and never reports end of file while
    // clients come and go.
    int fd = open(fifo.c_str(), O_RDWR);
    int out = open(recordPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0 || out < 0) {
        std::perror("watchdog: open");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    char buffer[4096];
    while (!g_stop) {
        struct pollfd p = { fd, POLLIN, 0 };
        if (poll(&p, 1, 200) <= 0)
            continue;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0 && write(out, buffer, static_cast<size_t>(n)) != n)
            std::perror("watchdog: record");
    }
    return 0;
}
