#include "kv/kvClock.h"

#include "kv/KvMutex.h"
#include "kv/kvHostAction.h"
#include "kv/kvLog.h"
#include "kv/kvSysRoot.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <sys/times.h>
#include <unistd.h>

namespace {

int32_t ticksFromTimes()
{
    struct tms unused;
    clock_t ticks = times(&unused);
    // The panel's clock_t is 32 bits wide; a 64-bit host keeps the same wrap.
    return static_cast<int32_t>(static_cast<uint32_t>(ticks));
}

struct ClockState {
    KvMutex* mutex = kvMutexCreate();
    KvTickSource source = ticksFromTimes;
    int32_t lastRaw = 0;
    int64_t wrapOffset = 0;
};

ClockState& clockState()
{
    static ClockState state;
    return state;
}

int64_t msPerTick()
{
    static const int64_t factor = [] {
        long hz = sysconf(_SC_CLK_TCK);
        return hz > 0 && hz <= 1000 ? 1000 / hz : 10;
    }();
    return factor;
}

// Set up before main, as the clock's users may start early.
[[maybe_unused]] const int64_t g_msPerTickAtStart = msPerTick();

KvLogger* logger()
{
    return kvLogGetLogger("comps.kv");
}

} // namespace

int64_t kvCurrentTimeGet()
{
    ClockState& s = clockState();
    KvMutexLocker lock(s.mutex);
    int32_t raw = s.source();
    if (raw < s.lastRaw)
        s.wrapOffset += int64_t(1) << 32;
    s.lastRaw = raw;
    return (s.wrapOffset + raw) * msPerTick();
}

int64_t kvCurrentTimeMsPerTick()
{
    return msPerTick();
}

KvTickSource kvCurrentTimeTickSourceSet(KvTickSource source)
{
    ClockState& s = clockState();
    KvMutexLocker lock(s.mutex);
    KvTickSource previous = s.source;
    s.source = source ? source : ticksFromTimes;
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
