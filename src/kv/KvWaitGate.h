// The sleeping half of the layer's mutex and semaphore: a waiter that could not
// take the object sleeps here until a release wakes it, its deadline passes or
// the object is deleted. Deadlines run on the monotonic clock, so setting the
// wall clock neither stretches nor cuts a wait.
//
// A release only touches the gate when someone sleeps in it. Waiters count
// themselves in before their first try, and a release reads the count with a
// read-modify-write after it has released: the two are ordered on the count
// itself, so either the release sees the waiter, or the waiter's try sees the
// release. A release cannot slip between a waiter's last try and its sleep.
#pragma once

#include "kv/kvErrno.h"

#include <atomic>
#include <ctime>
#include <pthread.h>

class KvWaitGate {
public:
    KvWaitGate();
    ~KvWaitGate();
    KvWaitGate(const KvWaitGate&) = delete;
    KvWaitGate& operator=(const KvWaitGate&) = delete;

    // Calls tryTake until it succeeds (0), the time-out passes (KV_ERR_TIMEOUT)
    // or the gate is closed (KV_ERR_DELETED). ms -1 waits without limit.
    template <class TryTake> int wait(TryTake tryTake, long ms)
    {
        timespec deadline = deadlineAfter(ms);
        pthread_mutex_lock(&m_mutex);
        m_waiters.fetch_add(1, std::memory_order_acq_rel);
        int rc = 0;
        for (;;) {
            if (m_closed.load()) {
                rc = KV_ERR_DELETED;
                break;
            }
            if (tryTake())
                break;
            if (!sleep(ms < 0 ? nullptr : &deadline)) {
                rc = tryTake() ? 0 : KV_ERR_TIMEOUT;
                break;
            }
        }
        leave();
        return rc;
    }

    // Threads sleeping here now.
    int waiters() const { return m_waiters.load(); }
    // After every release: wakes the sleepers, if there are any. Inline, so a
    // release that finds nobody waiting costs one atomic add and no call.
    void wake()
    {
        // Adding 0 rather than loading: a load would not be ordered after the
        // release against a waiter that is counting itself in.
        if (m_waiters.fetch_add(0, std::memory_order_acq_rel) != 0)
            wakeSleepers();
    }
    // Wakes everyone for good and returns once every waiter has left.
    void close();

    // The monotonic time ms from now, for waits with an absolute deadline
    // (ms < 0: a zero time, which the waits read as no limit).
    static timespec deadlineAfter(long ms);

private:
    bool sleep(const timespec* deadline); // false on time-out
    void leave();
    void wakeSleepers();

    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    std::atomic<int> m_waiters { 0 };
    std::atomic<bool> m_closed { false };
};
