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

// Holds a mutex for one scope: taken by the constructor, released by the
// destructor if it was taken. Without a limit it waits as kvMutexLock(m, -1)
// does; with one (0 only tries) it may give up, and locked() says whether it
// holds (errno as the lock left it when not). A move hands the hold over, so
// that it is released once, by the last owner; the hold stays with the thread
// that took it, so a locker never moves to another thread.
class KvMutexLocker {
public:
    explicit KvMutexLocker(KvMutex* m, std::source_location where = std::source_location::current())
        : KvMutexLocker(m, -1, where)
    {
    }
    // ms as kvMutexLock takes it.
    KvMutexLocker(KvMutex* m, long ms, std::source_location where = std::source_location::current())
        : m_mutex(m)
        , m_locked(kvMutexLock(m, ms, "", where) == 0)
    {
    }
    // For locks that report under a fixed site of their own.
    KvMutexLocker(
        KvMutex* m, const char* file, int line, const char* function, const char* description = "", long ms = -1)
        : m_mutex(m)
        , m_locked(kvMutexLock(m, ms, file, line, function, description) == 0)
    {
    }
    KvMutexLocker(KvMutexLocker&& other) noexcept
        : m_mutex(other.m_mutex)
        , m_locked(other.m_locked)
    {
        other.m_locked = false;
    }
    KvMutexLocker& operator=(KvMutexLocker&& other) noexcept
    {
        if (this != &other) {
            unlock();
            m_mutex = other.m_mutex;
            m_locked = other.m_locked;
            other.m_locked = false;
        }
        return *this;
    }
    ~KvMutexLocker() { unlock(); }
    KvMutexLocker(const KvMutexLocker&) = delete;
    KvMutexLocker& operator=(const KvMutexLocker&) = delete;

    bool locked() const { return m_locked; }
    // Lets go before the scope ends, so that what follows runs unlocked.
    void unlock()
    {
        if (m_locked) {
            m_locked = false;
            kvMutexUnlock(m_mutex);
        }
    }

private:
    KvMutex* m_mutex;
    bool m_locked;
};
