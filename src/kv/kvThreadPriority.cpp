/*
 * Maps kv priorities, where 0 is the most urgent and 255 the least, onto SCHED_FIFO priorities,
 * where a larger number is more urgent. Setting and reading use inverse formulas over the same
 * maximum, so they must change together.
 */
#include "kv/kvErrno.h"
#include "kv/kvThread.h"

#include <cerrno>
#include <cstdio>
#include <sched.h>
#include <unistd.h>

int kvThreadSetPriority(KvTid tid, int priority)
{
    // -1 leaves the thread's scheduling as it is and succeeds even without root.
    if (priority == -1)
        return 0;
    if (priority < 0 || priority > 255) {
        errno = KV_ERR_PRIORITY;
        return -1;
    }
    const int max = sched_get_priority_max(SCHED_FIFO);
    // With a maximum of 99, priority 0 gives 99, 100 gives 99 - 38 = 61 and 255 gives 99 - 98 = 1.
    int sched = max - (priority * max) / 256;
    if (sched == 0)
        sched = 1;
    if (geteuid() != 0) {
        std::fprintf(
            stderr, "kvThreadSetPriority: ERROR: tid[%lu]; NOT ROOT: geteuid()=%d\n", tid, static_cast<int>(geteuid()));
        return -1;
    }
    sched_param param {};
    param.sched_priority = sched;
    int err = pthread_setschedparam(static_cast<pthread_t>(tid), SCHED_FIFO, &param);
    if (err != 0) {
        std::fprintf(stderr,
            "kvThreadSetPriority: ERROR: pthread_setschedparam (pri=%d, policy=%d) failed for tid[%lu]\n", sched,
            SCHED_FIFO, tid);
        // pthread functions return their error instead of setting errno; it is stored after the
        // report because fprintf may change errno.
        errno = err;
        return -1;
    }
    std::fprintf(stderr, "kvThreadSetPriority: Set priority for tid[%lu] to [%d] (kv priority=%d), policy=%d\n", tid,
        sched, priority, SCHED_FIFO);
    return 0;
}

int kvThreadGetPriority(KvTid tid, int* priority)
{
    int policy = 0;
    sched_param param {};
    if (!priority || pthread_getschedparam(static_cast<pthread_t>(tid), &policy, &param) != 0)
        return -1;
    const int max = sched_get_priority_max(SCHED_FIFO);
    *priority = ((max - param.sched_priority) * 256) / max;
    return 0;
}

int kvThreadJoin(KvTid tid, void** result)
{
    // Returns the pthread error number itself, not -1 with errno.
    return pthread_join(static_cast<pthread_t>(tid), result);
}

int kvThreadCancel(KvTid tid)
{
    return pthread_cancel(static_cast<pthread_t>(tid));
}
