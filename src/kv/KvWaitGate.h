// The sleeping half of the layer's mutex and semaphore: a waiter that could not
// take the object sleeps here until a release wakes it, its deadline passes or
// the object is deleted. Deadlines run on the monotonic clock, so setting the
// wall clock neither stretches nor cuts a wait.
//
// A release only touches the gate when someone sleeps in it; the waiter count
// and the fences on both sides make sure a release cannot slip between a
// waiter's last try and its sleep.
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
        m_waiters.fetch_add(1);
        std::atomic_thread_fence(std::memory_order_seq_cst);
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
    // After every release: wakes the sleepers, if there are any.
    void wake();
    // Wakes everyone for good and returns once every waiter has left.
    void close();

private:
    static timespec deadlineAfter(long ms);
    bool sleep(const timespec* deadline); // false on time-out
    void leave();

    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    std::atomic<int> m_waiters{0};
    std::atomic<bool> m_closed{false};
};
