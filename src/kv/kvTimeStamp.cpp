#include "kv/kvTimeStamp.h"

#include <cstring>
#include <ctime>
#include <sys/time.h>

namespace {

// The broken-down local time of the last second a thread stamped: the
// conversion is the costly part of a stamp, and lines come many to a second.
struct SecondCache {
    time_t second = -1;
    tm local {};
};

thread_local SecondCache t_cache;

char* two(char* p, int v)
{
    p[0] = static_cast<char>('0' + (v / 10) % 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}

} // namespace

int kvTimeStamp(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    timeval now {};
    gettimeofday(&now, nullptr);
    if (now.tv_sec != t_cache.second) {
        localtime_r(&now.tv_sec, &t_cache.local);
        t_cache.second = now.tv_sec;
    }
    const tm& t = t_cache.local;
    char stamp[18]; // "%02d/%02d %02d:%02d:%02d.%02ld"
    char* p = two(stamp, t.tm_mon + 1);
    *p++ = '/';
    p = two(p, t.tm_mday);
    *p++ = ' ';
    p = two(p, t.tm_hour);
    *p++ = ':';
    p = two(p, t.tm_min);
    *p++ = ':';
    p = two(p, t.tm_sec);
    *p++ = '.';
    p = two(p, static_cast<int>(now.tv_usec / 10000));
    size_t n = static_cast<size_t>(p - stamp);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(buffer, stamp, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
