// Interim application logger: ERROR and FATAL lines on standard error.
#include "base/Logger.h"

#include <cstdarg>
#include <cstdio>

Logger* Logger::Instance()
{
    static Logger instance;
    return &instance;
}

void Logger::Log(int, int level, const char* format, ...)
{
    if (level < LogLevel::Error)
        return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

void Logger::Print(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}
