#include "kv/kvClock.h"

#include "kv/KvMutex.h"
#include "kv/kvHostAction.h"
#include "kv/kvLog.h"
#include "kv/kvSysRoot.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A test's tick source, or null for the monotonic clock; read on every call,
// so it is atomic and the real clock's path takes no lock.
std::atomic<KvTickSource> g_source { nullptr };

struct ClockState {
    KvMutex* mutex = kvMutexCreate();
    int32_t lastRaw = 0;
    int64_t wrapOffset = 0;
};

ClockState& clockState()
{
    static ClockState state;
    return state;
}

KvLogger* logger()
{
    return kvLogGetLogger("comps.kv");
}

} // namespace

int64_t kvCurrentTimeGet()
{
    if (g_source.load(std::memory_order_acquire) == nullptr) {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    ClockState& s = clockState();
    KvMutexLocker lock(s.mutex);
    KvTickSource source = g_source.load(std::memory_order_acquire);
    if (!source)
        return kvCurrentTimeGet();
    int32_t raw = source();
    if (raw < s.lastRaw)
        s.wrapOffset += int64_t(1) << 32;
    s.lastRaw = raw;
    return s.wrapOffset + raw;
}

int64_t kvCurrentTimeMsPerTick()
{
    return 1;
}

KvTickSource kvCurrentTimeTickSourceSet(KvTickSource source)
{
    ClockState& s = clockState();
    KvMutexLocker lock(s.mutex);
    KvTickSource previous = g_source.exchange(source, std::memory_order_acq_rel);
    s.lastRaw = 0;
    s.wrapOffset = 0;
    return previous;
}

int kvClockGet(struct tm* t)
{
    assert(t);
    time_t now = time(nullptr);
    if (now == static_cast<time_t>(-1))
        return -1;
    return localtime_r(&now, t) ? 0 : -1;
}

int kvClockSet(struct tm* t)
{
    assert(t);
    time_t instant = mktime(t);
    if (instant == static_cast<time_t>(-1))
        return -1;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t->tm_year + 1900, t->tm_mon + 1, t->tm_mday,
        t->tm_hour, t->tm_min, t->tm_sec);
    if (kvSysRootActive()) {
        std::string what = std::string("set system clock and RTC to local time ") + text;
        return kvHostActionRecord(what) == 0 ? 0 : -1;
    }

    struct timespec ts = { instant, 0 };
    if (clock_settime(CLOCK_REALTIME, &ts) != 0)
        kvLogError(logger(), "kvClockSet: cannot set the system time to %s: %s", text, std::strerror(errno));

    std::string rtcPath = kvSysPath("/dev/rtc");
    int fd = open(rtcPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct tm local;
    localtime_r(&instant, &local);
    struct rtc_time rtc = {};
    rtc.tm_sec = local.tm_sec;
    rtc.tm_min = local.tm_min;
    rtc.tm_hour = local.tm_hour;
    rtc.tm_mday = local.tm_mday;
    rtc.tm_mon = local.tm_mon;
    rtc.tm_year = local.tm_year;
    rtc.tm_wday = local.tm_wday;
    rtc.tm_yday = local.tm_yday;
    rtc.tm_isdst = local.tm_isdst;
    int result = ioctl(fd, RTC_SET_TIME, &rtc) == 0 ? 0 : -1;
    close(fd);
    return result;
}
