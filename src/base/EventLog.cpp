#include "base/EventLog.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

struct EventName {
    uint32_t id;
    const char* name;
};

// Searched, not indexed: 32768 stands where it always stood.
constexpr EventName c_eventNames[] = {
    { 1, "UnknownEvent" },
    { 2, "SocketClosure" },
    { 4, "SocketError" },
    { 8, "BlinkMissTimeout" },
    { 16, "VorpMsgTimeout" },
    { 32, "MasterUrlConnect" },
    { 64, "MasterListenConnect" },
    { 128, "MasterAutoConnect" },
    { 256, "UnknownMasterDisconnect" },
    { 512, "WapDiscovery" },
    { 1024, "WapConnection" },
    { 2048, "WapAuthFailure" },
    { 32768, "MasterNdpUdpConnect" },
    { 4096, "MasterUrlUdpConnect" },
    { 8192, "APStatus" },
    { 16384, "USBConnection" },
};

constexpr const char* c_days[] = { "SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT" };

} // namespace

EventLog::EventLog(uint32_t eventId, const char* message)
    : m_eventId(eventId)
{
    setTime();
    setMessage(message);
}

void EventLog::setMessage(const char* message)
{
    m_message.assign(message ? message : "");
    if (m_message.size() > c_messageMax)
        m_message.resize(c_messageMax);
}

const char* EventLog::getObjectName() const
{
    for (const EventName& e : c_eventNames)
        if (e.id == m_eventId)
            return e.name;
    return nullptr;
}

void EventLog::formatDate(char* buffer) const
{
    struct tm t { };
    localtime_r(&m_time, &t);
    const char* day = t.tm_wday >= 0 && t.tm_wday < static_cast<int>(std::size(c_days)) ? c_days[t.tm_wday] : "???";
    // Every field clamped to its width, so the text always fits.
    int year = std::clamp(t.tm_year + 1900, 0, 9999);
    std::snprintf(buffer, c_dateSize, "%2.2d-%2.2d-%4.04d %-3s %2.2d:%2.2d:%2.02d", std::clamp(t.tm_mon + 1, 1, 12),
        std::clamp(t.tm_mday, 1, 31), year, day, std::clamp(t.tm_hour, 0, 23), std::clamp(t.tm_min, 0, 59),
        std::clamp(t.tm_sec, 0, 60));
}
