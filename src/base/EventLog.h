// One entry of the event log: an event id (one bit of the event table), the
// wall-clock second it was made and a short message.
#pragma once

#include "base/GfString.h"

#include <cstdint>
#include <ctime>

class EventLog {
public:
    static constexpr size_t c_messageMax = 132;
    // "mm-dd-yyyy DAY hh:mm:ss" and its terminator.
    static constexpr size_t c_dateSize = 24;

    EventLog() = default;
    EventLog(uint32_t eventId, const char* message);

    void setTime() { m_time = std::time(nullptr); }
    void setTime(std::time_t time) { m_time = time; }
    // Cut to its first 132 characters.
    void setMessage(const char* message);

    uint32_t getEventId() const { return m_eventId; }
    GfString getMessage() const { return m_message; }
    // The event's name in the event table, or null for an id not in it.
    const char* getObjectName() const;
    // The time in local time as "%2.2d-%2.2d-%4.04d %-3s %2.2d:%2.2d:%2.02d":
    // month, day, year, "SUN" .. "SAT", hours, minutes, seconds. buffer holds
    // c_dateSize bytes.
    void formatDate(char* buffer) const;

private:
    uint32_t m_eventId = 0;
    std::time_t m_time = 0;
    GfString m_message;
};
