#include "kv/kvStepTrace.h"

#include "kv/kvLog.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<int> g_fd { -1 };

constexpr const char* c_names[] = { "received", "parsed", "flip", "drawn", "composed", "woken", "copied", "panned" };

} // namespace

void kvStepTraceStart()
{
    const char* path = std::getenv("ZEV_STEP_TRACE");
    if (!path || !*path || g_fd.load() >= 0)
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        kvLogError(kvLogGetLogger("comps.kv"), "kvStepTraceStart: cannot open %s: %s", path, std::strerror(errno));
        return;
    }
    g_fd.store(fd);
}

void kvStepMark(KvStep step)
{
    const int fd = g_fd.load(std::memory_order_relaxed);
    if (fd < 0)
        return;
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char line[48];
    const int n = std::snprintf(line, sizeof line, "%s %" PRId64 "\n", c_names[static_cast<int>(step)],
        int64_t(now.tv_sec) * 1000000000 + now.tv_nsec);
    // One write a line: marks of several threads never mix within a line.
    if (n > 0 && ::write(fd, line, std::size_t(n)) < 0)
        return;
}
