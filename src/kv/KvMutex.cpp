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
#include <cmath>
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
// The word: the low two bits are the state (free, held, handed, deleted); the
// next bit says that a waiter may sleep, so the next unlock wakes one; the bits
// above count the queued waiters: those that have waited longer than a
// millisecond (nominal). While one is queued, an unlock does not free the word
// but marks it handed and wakes a sleeper, and only a queued waiter may claim a
// handed word. Before that, a woken waiter competes with the threads that come
// by, which keeps short contended sections cheap; after it, a thread that
// relocks at once cannot take the mutex straight back from the waiter, which
// has it at the next unlock. Queueing and leaving the queue are steps on the
// word itself, so an unlock never hands the word to a queue that has just
// emptied, and a sleeper woken for a handed word queues to claim it, so the
// wake-up of a hand-over is never lost.
//
// Deletion marks the word deleted and wakes every sleeper. The threads in the
// slow path are counted apart; the deleter marks that count, and whoever ends it
// (the deleter when nobody waits, else the last waiter on its way out) frees the
// mutex, so no waiter touches it once it may be gone.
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
    alignas(64) std::atomic<uint32_t> waiters { 0 }; // threads in the slow path, and the deleting mark
};

namespace {

constexpr uint32_t c_state = 3;
constexpr uint32_t c_free = 0;
constexpr uint32_t c_held = 1;
constexpr uint32_t c_handed = 2; // held for a queued waiter that has yet to claim it
constexpr uint32_t c_deleted = 3;
constexpr uint32_t c_sleepers = 4;
constexpr uint32_t c_queuedOne = 8;
constexpr uint32_t c_deleting = 1u << 31; // in waiters
constexpr long c_reportSliceMs = 20000; // nominal
constexpr double c_queueAfterNs = 1e6; // nominal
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

enum class Sleep { Woken, Changed, TimedOut };

// Sleeps while the word holds expected, until woken or the absolute monotonic
// deadline passes.
Sleep futexWait(std::atomic<uint32_t>* word, uint32_t expected, const timespec* deadline)
{
    long rc = syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_BITSET_PRIVATE, expected, deadline,
        nullptr, FUTEX_BITSET_MATCH_ANY);
    if (rc == 0)
        return Sleep::Woken;
    if (errno == ETIMEDOUT)
        return Sleep::TimedOut;
    return errno == EAGAIN ? Sleep::Changed : Sleep::Woken; // EINTR: it slept
}

long long monotonicNs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Only the address: a wake after the word was released may find the mutex freed,
// and the kernel reads nothing there.
void futexWake(std::atomic<uint32_t>* word, int count)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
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

// The last thing a waiter does with the mutex; the last one out after a delete
// frees it.
void leave(KvMutex* m)
{
    if (m->waiters.fetch_sub(1) == (c_deleting | 1))
        delete m;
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

// Who locks, for the owner record and the reports.
struct Locker {
    KvTid tid;
    const char* file;
    int line;
    const char* function;
    const char* description;
};

// Waits until the mutex is taken (0), the time-out of ms > 0 passes
// (KV_ERR_TIMEOUT) or the mutex is deleted (KV_ERR_DELETED). Without a limit
// (ms < 0) it reports after every slice and waits on, counted as a waiter all
// along, so a delete between two slices cannot free the mutex under it.
int waitAndTake(KvMutex* m, long ms, const Locker& who)
{
    m->waiters.fetch_add(1);
    const bool limited = ms > 0;
    timespec deadline = KvWaitGate::deadlineAfter(limited ? ms : kvScaledMs(c_reportSliceMs));
    unsigned long waitedS = 0;
    const long long queueAt = monotonicNs() + std::llround(c_queueAfterNs * kvTimeScale());
    bool slept = false; // woken from a sleep, or its deadline passed there
    bool queued = false;
    bool timedOut = false;
    int rc = 0;
    for (;;) {
        uint32_t seen = m->word.load(std::memory_order_relaxed);
        const uint32_t state = seen & c_state;
        if (state == c_deleted) {
            rc = KV_ERR_DELETED;
            break;
        }
        if (state == c_free || (state == c_handed && queued)) {
            // Taken with the sleeper mark: others may still sleep.
            const uint32_t taken = ((seen & ~c_state) | c_held | c_sleepers) - (queued ? c_queuedOne : 0);
            if (m->word.compare_exchange_weak(seen, taken, std::memory_order_acquire, std::memory_order_relaxed)) {
                becomeHolder(m, who.tid, who.file, who.line, who.function);
                break;
            }
            continue;
        }
        // A sleeper woken for a handed word queues to claim it, also past its
        // deadline: it may have had the only wake-up. One that has not slept
        // does not queue onto a handed word: it would take it from the waiter
        // it was handed to.
        if (!queued && (state == c_handed ? slept : !timedOut && monotonicNs() >= queueAt)) {
            if (m->word.compare_exchange_weak(
                    seen, (seen + c_queuedOne) | c_sleepers, std::memory_order_relaxed, std::memory_order_relaxed))
                queued = true;
            continue;
        }
        if (timedOut) {
            if (!limited) {
                waitedS += c_reportSliceMs / 1000;
                if (waitedS > c_watchdogAfterS)
                    feedWatchdog();
                reportExcessiveWait(m, waitedS, who.file, who.line, who.function, who.description);
                deadline = KvWaitGate::deadlineAfter(kvScaledMs(c_reportSliceMs));
                timedOut = false;
                continue;
            }
            // Leaves in the step that sees the word still taken, marking a
            // sleeper: a wake-up it had goes on with the next unlock.
            const uint32_t left = (seen | c_sleepers) - (queued ? c_queuedOne : 0);
            if (left == seen
                || m->word.compare_exchange_weak(seen, left, std::memory_order_relaxed, std::memory_order_relaxed)) {
                rc = KV_ERR_TIMEOUT;
                break;
            }
            continue;
        }
        const uint32_t sleeping = seen | c_sleepers;
        if (sleeping != seen
            && !m->word.compare_exchange_weak(seen, sleeping, std::memory_order_relaxed, std::memory_order_relaxed))
            continue;
        switch (futexWait(&m->word, sleeping, &deadline)) {
        case Sleep::Woken:
            slept = true;
            break;
        case Sleep::TimedOut:
            slept = true;
            timedOut = true;
            break;
        case Sleep::Changed: // never slept: the word moved first
            break;
        }
    }
    leave(m);
    return rc;
}

// Hands the word to a queued waiter, or frees it; wakes a sleeper if one may sleep.
void unlockContended(KvMutex* m, uint32_t seen)
{
    for (;;) {
        if ((seen & c_state) != c_held)
            return; // deleted while held
        const uint32_t next = seen >= c_queuedOne ? (seen & ~c_state) | c_handed : c_free;
        if (m->word.compare_exchange_weak(seen, next, std::memory_order_release, std::memory_order_relaxed)) {
            if (seen & c_sleepers)
                futexWake(&m->word, 1);
            return;
        }
    }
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
    int rc = waitAndTake(m, ms, Locker { tid, file, line, function, description });
    if (rc == 0)
        return 0;
    errno = rc;
    return -1;
}

int kvMutexUnlock(KvMutex* m)
{
    if (!m || m->holder.load(std::memory_order_relaxed) != self())
        return -1;
    if (--m->depth > 0)
        return 0;
    m->holder.store(KV_NO_THREAD, std::memory_order_relaxed);
    uint32_t seen = c_held;
    if (!m->word.compare_exchange_strong(seen, c_free, std::memory_order_release, std::memory_order_relaxed))
        unlockContended(m, seen);
    return 0;
}

void kvMutexDelete(KvMutex* m)
{
    if (!m)
        return;
    m->word.fetch_or(c_deleted);
    futexWake(&m->word, INT_MAX);
    // From here on the mutex belongs to its waiters, if any are left.
    if (m->waiters.fetch_or(c_deleting) == 0)
        delete m;
}

int kvMutexWaiterCount(KvMutex* m)
{
    return m ? static_cast<int>(m->waiters.load() & ~c_deleting) : 0;
}
