// The layer's mutex: recursive, and it remembers who took it. Every lock names
// the caller's source file, line and function and a free description; a thread
// that waits without limit writes a report with a stack trace after every
// 20 s slice (the latest one in "/var/log/mutexExcessiveWaitTid<id>.log" and on
// standard output), and once it has waited more than 160 s it also writes "F\n"
// to the watchdog FIFO "/tmp/WdMonitorPipe" after every further slice. The
// slice and the limit are nominal seconds scaled by kvTimeScale().
//
// Time-outs are signed milliseconds: -1 waits without limit, 0 only tries, a
// positive value limits the wait (errno 203 when it passes).
//
// Lockers that come by may take the mutex before a woken waiter does, which
// keeps short contended sections cheap; but once a waiter has waited a
// millisecond (nominal, scaled by kvTimeScale()), the next unlock hands the
// mutex to a waiter, so a thread that relocks without pause cannot keep one out.
//
// The owner fields name the last locker and are not cleared on unlock. The
// file and function texts are kept by pointer, so they must outlive the lock:
// source locations (__FILE__, __func__, std::source_location) always do.
#pragma once

#include <source_location>

struct KvMutex;

KvMutex* kvMutexCreate(); // null when out of memory
int kvMutexLock(KvMutex* m, long ms, const char* file, int line, const char* function, const char* description);
// -1 when the caller does not hold the mutex.
int kvMutexUnlock(KvMutex* m);
// Wakes the sleepers (their lock fails with errno 205) and frees the mutex once
// they have left.
void kvMutexDelete(KvMutex* m);
// The threads waiting for the mutex now (diagnostics).
int kvMutexWaiterCount(KvMutex* m);

// The caller's own source location as owner and waiter.
inline int kvMutexLock(
    KvMutex* m, long ms, const char* description = "", std::source_location where = std::source_location::current())
{
    return kvMutexLock(m, ms, where.file_name(), static_cast<int>(where.line()), where.function_name(), description);
}

// Holds a mutex for one scope, taken without limit.
class KvMutexLocker {
public:
    explicit KvMutexLocker(KvMutex* m, std::source_location where = std::source_location::current())
        : m_mutex(m)
    {
        m_locked = kvMutexLock(m, -1, "", where) == 0;
    }
    // For the layer's own locks, which name themselves.
    KvMutexLocker(KvMutex* m, const char* file, int line, const char* function)
        : m_mutex(m)
    {
        m_locked = kvMutexLock(m, -1, file, line, function, "") == 0;
    }
    ~KvMutexLocker()
    {
        if (m_locked)
            kvMutexUnlock(m_mutex);
    }
    KvMutexLocker(const KvMutexLocker&) = delete;
    KvMutexLocker& operator=(const KvMutexLocker&) = delete;
    bool locked() const { return m_locked; }

private:
    KvMutex* m_mutex;
    bool m_locked;
};
