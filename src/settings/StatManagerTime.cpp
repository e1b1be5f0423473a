/*
 * Turns the registry's window starts and its reset time into local-time text. The shared state is
 * read and written under m_mutex, while the clock is read and the text is formatted outside the
 * lock.
 */
#include "settings/StatManager.h"

#include "settings/StatManagerSystem.h"

#include <algorithm>
#include <cstdio>

namespace {

// A clock that was never set reads the first day of 1970, UTC.
constexpr std::time_t c_unsetClockSeconds = 24 * 60 * 60;

// Gives the length written without the terminator, or 0 on failure.
int formatLocalTime(std::time_t when, char* buffer, std::size_t size)
{
    std::tm local {};
    if (!localtime_r(&when, &local))
        return 0;
    // snprintf reports the length the full text would need: 70 characters for a 64-byte buffer are
    // reported as 63, the number really stored.
    int written = std::snprintf(buffer, size, StatManager::c_timeFormat, local.tm_mon + 1, local.tm_mday,
        local.tm_year + 1900, StatManager::getDayName(local.tm_wday), local.tm_hour, local.tm_min, local.tm_sec);
    // A year beyond four digits is cut at the buffer's end.
    return written < 0 ? 0 : std::min(written, int(size) - 1);
}

} // namespace

const char* StatManager::getDayName(int weekday)
{
    static constexpr const char* c_days[] = { "SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT" };
    return weekday >= 0 && weekday < 7 ? c_days[weekday] : "???";
}

// Formats the start of the window that is not current; before any window runs, that is window 2's.
// The buffer must hold c_statTimeSize bytes, and an unknown window leaves it untouched.
int StatManager::formatStatTime(char* buffer)
{
    std::time_t start = 0;
    {
        KvMutexLocker lock(m_mutex.get());
        switch (m_currentWindow) {
        case NoWindow:
        case Window1:
            start = m_window2Start;
            break;
        case Window2:
            start = m_window1Start;
            break;
        default:
            return 0;
        }
    }
    return formatLocalTime(start, buffer, c_statTimeSize);
}

void StatManager::setResetTime()
{
    char text[64] = {};
    const std::time_t now = m_system.now();
    formatLocalTime(now, text, sizeof text);
    // Text and flag change under one lock, so getResetTime cannot pair a new text with an old
    // flag.
    KvMutexLocker lock(m_mutex.get());
    m_resetTime = text;
    m_resetBeforeClockSet = now >= 0 && now < c_unsetClockSeconds;
}

bool StatManager::isResetTimeSet()
{
    KvMutexLocker lock(m_mutex.get());
    return m_resetBeforeClockSet;
}

void StatManager::getResetTime(GfString* out)
{
    if (!out)
        return;
    KvMutexLocker lock(m_mutex.get());
    *out = m_resetBeforeClockSet ? GfString(" ") : m_resetTime;
}
