#include "kv/KvMutex.h"

#include "kv/KvWaitGate.h"
#include "kv/kvDiagFile.h"
#include "kv/kvErrno.h"
#include "kv/kvSysRoot.h"
#include "kv/kvThread.h"
#include "kv/kvTimeScale.h"
#include "kv/kvTimeStamp.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

struct KvMutex {
    KvMutex()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&lock, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~KvMutex() { pthread_mutex_destroy(&lock); }

    pthread_mutex_t lock;
    KvWaitGate gate;
    // Written by the holder, read without the lock by the report of a waiter.
    std::atomic<KvTid> ownerTid { KV_NO_THREAD };
    std::atomic<int> ownerLine { 0 };
    std::atomic<const char*> ownerFile { "" };
    std::atomic<const char*> ownerFunction { "" };
};

namespace {

constexpr long c_reportSliceMs = 20000; // nominal
constexpr unsigned long c_watchdogAfterS = 160;
constexpr int c_reportMax = 512;
constexpr int c_stackFrames = 50;

const char* text(const char* s)
{
    return s ? s : "";
}

bool tryTake(KvMutex* m, const char* file, int line, const char* function)
{
    if (pthread_mutex_trylock(&m->lock) != 0)
        return false;
    m->ownerTid.store(kvThreadSelf(), std::memory_order_relaxed);
    m->ownerLine.store(line, std::memory_order_relaxed);
    m->ownerFile.store(text(file), std::memory_order_relaxed);
    m->ownerFunction.store(text(function), std::memory_order_relaxed);
    return true;
}

void feedWatchdog()
{
    // Non-blocking: a watchdog that is not reading must not hang the waiter too.
    int fd = ::open(kvSysPath("/tmp/WdMonitorPipe").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t ignored = ::write(fd, "F\n", 2);
    (void)ignored;
    ::close(fd);
}

void reportExcessiveWait(
    KvMutex* m, unsigned long waitedS, const char* file, int line, const char* function, const char* description)
{
    char stamp[32];
    kvTimeStamp(stamp, sizeof stamp);
    KvTid self = kvThreadSelf();
    char report[c_reportMax];
    int n = std::snprintf(report, sizeof report,
        "%s [%lu] kvMutexLock: Excessive wait (%lus) for Mutex[%p], File[%s], Line[%d], Func[%s], "
        "Desc[%s], owner[%lu],oFunc[%s],oFile[%s],oLine[%d]\n",
        stamp, self, waitedS, static_cast<void*>(m), text(file), line, text(function), text(description),
        m->ownerTid.load(std::memory_order_relaxed), m->ownerFunction.load(std::memory_order_relaxed),
        m->ownerFile.load(std::memory_order_relaxed), m->ownerLine.load(std::memory_order_relaxed));
    if (n < 0)
        return;
    std::string body(report, static_cast<size_t>(n) < sizeof report ? static_cast<size_t>(n) : sizeof report - 1);

    void* frames[c_stackFrames];
    int depth = backtrace(frames, c_stackFrames);
    char** symbols = backtrace_symbols(frames, depth);
    std::string trace;
    for (int i = 0; symbols && i < depth; ++i) {
        trace += symbols[i];
        trace += '\n';
    }
    std::free(symbols);

    kvDiagWrite(kvDiagPath("mutexExcessiveWaitTid" + std::to_string(self) + ".log"), KvDiagMode::Replace, body, trace);
    std::fputs(body.c_str(), stdout);
    std::fputs(trace.c_str(), stdout);
    std::fflush(stdout);
}

int lockTimed(KvMutex* m, long ms, const char* file, int line, const char* function)
{
    int rc = m->gate.wait([&] { return tryTake(m, file, line, function); }, ms);
    if (rc == 0)
        return 0;
    errno = rc;
    return -1;
}

} // namespace

KvMutex* kvMutexCreate()
{
    return new (std::nothrow) KvMutex;
}

int kvMutexLock(KvMutex* m, long ms, const char* file, int line, const char* function, const char* description)
{
    if (!m)
        return -1;
    if (tryTake(m, file, line, function))
        return 0;
    if (ms == 0) {
        errno = EBUSY;
        return -1;
    }
    if (ms > 0)
        return lockTimed(m, ms, file, line, function);

    unsigned long waitedS = 0;
    for (;;) {
        if (lockTimed(m, kvScaledMs(c_reportSliceMs), file, line, function) == 0)
            return 0;
        if (errno == KV_ERR_DELETED)
            return -1;
        waitedS += c_reportSliceMs / 1000;
        if (waitedS > c_watchdogAfterS)
            feedWatchdog();
        reportExcessiveWait(m, waitedS, file, line, function, description);
    }
}

int kvMutexUnlock(KvMutex* m)
{
    if (!m || m->ownerTid.load(std::memory_order_relaxed) != kvThreadSelf())
        return -1;
    if (pthread_mutex_unlock(&m->lock) != 0)
        return -1;
    m->gate.wake();
    return 0;
}

void kvMutexDelete(KvMutex* m)
{
    if (!m)
        return;
    m->gate.close();
    delete m;
}

int kvMutexWaiterCount(KvMutex* m)
{
    return m ? m->gate.waiters() : 0;
}
