#include "kv/kvTimeStamp.h"

#include <cstring>
#include <ctime>

namespace {

constexpr size_t c_secondLength = 15; // "MM/DD hh:mm:ss."
constexpr size_t c_stampLength = c_secondLength + 2;

char* two(char* p, int v)
{
    p[0] = static_cast<char>('0' + (v / 10) % 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}

// The text of the last second a thread stamped: the local-time conversion
// and its digits are the costly part of a stamp, and lines come many to a
// second, so each line only adds its hundredths.
struct SecondCache {
    time_t second = -1;
    char text[c_secondLength] = {};

    void fill(time_t now)
    {
        tm t {};
        localtime_r(&now, &t);
        char* p = two(text, t.tm_mon + 1);
        *p++ = '/';
        p = two(p, t.tm_mday);
        *p++ = ' ';
        p = two(p, t.tm_hour);
        *p++ = ':';
        p = two(p, t.tm_min);
        *p++ = ':';
        p = two(p, t.tm_sec);
        *p = '.';
        second = now;
    }
};

thread_local SecondCache t_cache;

} // namespace

int kvTimeStamp(char* buffer, size_t size)
{
    timeval now {};
    gettimeofday(&now, nullptr);
    return kvTimeStampOf(now, buffer, size);
}

int kvTimeStampOf(const timeval& time, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    SecondCache& cache = t_cache;
    if (time.tv_sec != cache.second)
        cache.fill(time.tv_sec);
    const int hundredths = time.tv_usec > 0 ? static_cast<int>(time.tv_usec / 10000) : 0;
    if (size > c_stampLength) {
        // The hundredths go straight to the caller: written into the kept
        // text, they would stall the copy that reads them back at once.
        std::memcpy(buffer, cache.text, c_secondLength);
        two(buffer + c_secondLength, hundredths);
        buffer[c_stampLength] = '\0';
        return static_cast<int>(c_stampLength);
    }
    char stamp[c_stampLength];
    std::memcpy(stamp, cache.text, c_secondLength);
    two(stamp + c_secondLength, hundredths);
    std::memcpy(buffer, stamp, size - 1);
    buffer[size - 1] = '\0';
    return static_cast<int>(size - 1);
}
