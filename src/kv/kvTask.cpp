#include "kv/kvTask.h"

#include <sched.h>
#include <sys/select.h>
#include <sys/time.h>

int kvTaskDelay(long ms)
{
    if (ms == 0) {
        sched_yield();
        return 0;
    }
    if (ms < 0)
        return -1;
    timeval wait { ms / 1000, (ms % 1000) * 1000 };
    return select(0, nullptr, nullptr, nullptr, &wait) < 0 ? -1 : 0;
}

const char* kvTaskNameGet()
{
    return "";
}

int kvTimeGet(KvTime* time)
{
    timeval now {};
    if (!time || gettimeofday(&now, nullptr) != 0)
        return -1;
    time->seconds = static_cast<uint32_t>(now.tv_sec);
    time->nanoseconds = static_cast<uint32_t>(now.tv_usec * 1000);
    return 0;
}

uint32_t kvTimeDiffMs(const KvTime& a, const KvTime& b)
{
    if (b.seconds < a.seconds || (b.seconds == a.seconds && b.nanoseconds < a.nanoseconds))
        return 0;
    uint32_t seconds = b.seconds - a.seconds;
    uint32_t nanos;
    if (b.nanoseconds >= a.nanoseconds) {
        nanos = b.nanoseconds - a.nanoseconds;
    } else {
        seconds -= 1;
        nanos = b.nanoseconds + 1000000000u - a.nanoseconds;
    }
    return seconds * 1000u + nanos / 1000000u;
}
