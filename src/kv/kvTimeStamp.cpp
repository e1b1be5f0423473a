#include "kv/kvTimeStamp.h"

#include <cstdio>
#include <ctime>
#include <sys/time.h>

int kvTimeStamp(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    timeval now {};
    gettimeofday(&now, nullptr);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    int n = std::snprintf(buffer, size, "%02d/%02d %02d:%02d:%02d.%02ld", local.tm_mon + 1, local.tm_mday,
                          local.tm_hour, local.tm_min, local.tm_sec, static_cast<long>(now.tv_usec / 10000));
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}
