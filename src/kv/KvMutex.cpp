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
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <new>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

// The lock is one futex word, so that a lock and an unlock that meet nobody cost
// one atomic read-modify-write each, as a plain POSIX mutex does; recursion and
// the owner records are the holder's own fields, written only while it holds.
//
// The word: 0 free, 1 held, 2 held and a waiter may sleep (the next unlock wakes
// one), 3 deleted. A waiter takes the word by exchanging in 2, so the waiter
// that wins keeps the others' claim to a wake-up. Deletion stores 3 and wakes
// every sleeper; a waiter that still writes 2 over it sees the deleted flag after
// its write, stores 3 again and wakes the rest, so no sleeper is left behind.
struct KvMutex {
    std::atomic<uint32_t> word { 0 };
    // The holder now (KV_NO_THREAD while free): only the holder writes its own id
    // here, so a thread that reads its own id holds the lock.
    std::atomic<KvTid> holder { KV_NO_THREAD };
    unsigned depth = 0; // the holder's recursion count
    // Written by the holder, read without the lock by the report of a waiter.
    std::atomic<KvTid> ownerTid { KV_NO_THREAD };
    std::atomic<int> ownerLine { 0 };
    std::atomic<const char*> ownerFile { "" };
    std::atomic<const char*> ownerFunction { "" };
    // Apart from the holder's fields, so that waiters counting themselves in do
    // not take the holder's cache line away.
    alignas(64) std::atomic<int> waiters { 0 }; // threads in the slow path; a futex once deleted
    std::atomic<bool> closed { false };
};

namespace {

constexpr uint32_t c_free = 0;
constexpr uint32_t c_held = 1;
constexpr uint32_t c_contended = 2;
constexpr uint32_t c_deleted = 3;
constexpr int c_spins = 0; // tries before a waiter sleeps: a critical section is often shorter than a sleep
constexpr long c_reportSliceMs = 20000; // nominal
constexpr unsigned long c_watchdogAfterS = 160;
constexpr int c_reportMax = 512;
constexpr int c_stackFrames = 50;

const char* text(const char* s)
{
    return s ? s : "";
}

// The caller's id, kept per thread: every lock and unlock asks for it, and a
// thread-local read costs less than the library call.
KvTid self()
{
    static thread_local KvTid t_self = KV_NO_THREAD;
    if (t_self == KV_NO_THREAD) [[unlikely]]
        t_self = static_cast<KvTid>(pthread_self());
    return t_self;
}

void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield" ::: "memory");
#endif
}

// false when the absolute monotonic deadline passed.
bool futexWait(std::atomic<uint32_t>* word, uint32_t expected, const timespec* deadline)
{
    long rc = syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_BITSET_PRIVATE, expected, deadline,
        nullptr, FUTEX_BITSET_MATCH_ANY);
    return rc == 0 || errno != ETIMEDOUT;
}

void futexWake(std::atomic<uint32_t>* word, int count)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

std::atomic<uint32_t>* asWord(std::atomic<int>* n)
{
    static_assert(sizeof(std::atomic<int>) == sizeof(uint32_t));
    return reinterpret_cast<std::atomic<uint32_t>*>(n);
}

void recordOwner(KvMutex* m, KvTid tid, const char* file, int line, const char* function)
{
    m->ownerTid.store(tid, std::memory_order_relaxed);
    m->ownerLine.store(line, std::memory_order_relaxed);
    m->ownerFile.store(text(file), std::memory_order_relaxed);
    m->ownerFunction.store(text(function), std::memory_order_relaxed);
}

void becomeHolder(KvMutex* m, KvTid tid, const char* file, int line, const char* function)
{
    m->holder.store(tid, std::memory_order_relaxed);
    m->depth = 1;
    recordOwner(m, tid, file, line, function);
}

// The fast path: recursion, or a free word taken at once.
bool tryTake(KvMutex* m, KvTid tid, const char* file, int line, const char* function)
{
    if (m->holder.load(std::memory_order_relaxed) == tid) {
        ++m->depth;
        recordOwner(m, tid, file, line, function);
        return true;
    }
    uint32_t expected = c_free;
    if (!m->word.compare_exchange_strong(expected, c_held, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    becomeHolder(m, tid, file, line, function);
    return true;
}

void leave(KvMutex* m)
{
    if (m->waiters.fetch_sub(1) == 1 && m->closed.load())
        futexWake(asWord(&m->waiters), INT_MAX); // the deleter waits for the last one
}

// Waits until the mutex is taken (0), the time-out of ms > 0 passes
// (KV_ERR_TIMEOUT) or the mutex is deleted (KV_ERR_DELETED).
int waitAndTake(KvMutex* m, long ms, KvTid tid, const char* file, int line, const char* function)
{
    const timespec deadline = KvWaitGate::deadlineAfter(ms);
    m->waiters.fetch_add(1);
    for (int i = 0; i < c_spins; ++i) {
        uint32_t seen = m->word.load(std::memory_order_relaxed);
        if (seen == c_free
            && m->word.compare_exchange_weak(seen, c_held, std::memory_order_acquire, std::memory_order_relaxed)) {
            becomeHolder(m, tid, file, line, function);
            leave(m);
            return 0;
        }
        if (seen == c_deleted)
            break;
        cpuRelax();
    }
    int rc = 0;
    for (;;) {
        if (m->word.exchange(c_contended, std::memory_order_acquire) == c_free) {
            becomeHolder(m, tid, file, line, function);
            break;
        }
        if (m->closed.load()) {
            m->word.store(c_deleted);
            futexWake(&m->word, INT_MAX);
            rc = KV_ERR_DELETED;
            break;
        }
        if (!futexWait(&m->word, c_contended, &deadline)) {
            if (m->word.exchange(c_contended, std::memory_order_acquire) == c_free)
                becomeHolder(m, tid, file, line, function);
            else
                rc = KV_ERR_TIMEOUT;
            break;
        }
    }
    leave(m);
    return rc;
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

int lockTimed(KvMutex* m, long ms, KvTid tid, const char* file, int line, const char* function)
{
    int rc = waitAndTake(m, ms, tid, file, line, function);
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
    const KvTid tid = self();
    if (tryTake(m, tid, file, line, function))
        return 0;
    if (ms == 0) {
        errno = EBUSY;
        return -1;
    }
    if (ms > 0)
        return lockTimed(m, ms, tid, file, line, function);

    unsigned long waitedS = 0;
    for (;;) {
        if (lockTimed(m, kvScaledMs(c_reportSliceMs), tid, file, line, function) == 0)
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
    if (!m || m->holder.load(std::memory_order_relaxed) != self())
        return -1;
    if (--m->depth > 0)
        return 0;
    m->holder.store(KV_NO_THREAD, std::memory_order_relaxed);
    if (m->word.exchange(c_free, std::memory_order_release) == c_contended)
        futexWake(&m->word, 1);
    return 0;
}

void kvMutexDelete(KvMutex* m)
{
    if (!m)
        return;
    m->closed.store(true);
    m->word.store(c_deleted);
    futexWake(&m->word, INT_MAX);
    for (int n = m->waiters.load(); n != 0; n = m->waiters.load())
        futexWait(asWord(&m->waiters), static_cast<uint32_t>(n), nullptr);
    delete m;
}

int kvMutexWaiterCount(KvMutex* m)
{
    return m ? m->waiters.load() : 0;
}
