#include "base/EventLogger.h"

#include "base/XmlEscape.h"
#include "kv/KvMutex.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

EventLogger* EventLogger::m_EventLoggerInstance = nullptr;

EventLogger* EventLogger::instance()
{
    static std::once_flag once;
    std::call_once(once, [] { m_EventLoggerInstance = new EventLogger; });
    return m_EventLoggerInstance;
}

EventLogger::EventLogger()
    : m_mutex(makeKvMutex())
{
    m_entries.reserve(c_capacity);
}

EventLogger::~EventLogger() = default;

void EventLogger::log(uint32_t eventId, const char* format, ...)
{
    char text[c_formatSize];
    text[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    addLog(new EventLog(eventId, text));
}

void EventLogger::addLog(EventLog* entry)
{
    if (!entry)
        return;
    std::shared_ptr<const EventLog> shared(entry);
    // Released after the lock, where a reader may still hold it.
    std::shared_ptr<const EventLog> dropped;
    {
        KvMutexLocker lock(m_mutex.get());
        if (m_entries.size() >= static_cast<size_t>(c_capacity)) {
            dropped = std::move(m_entries.front());
            m_entries.erase(m_entries.begin());
        }
        m_entries.push_back(std::move(shared));
    }
}

int EventLogger::getLogCount() const
{
    KvMutexLocker lock(m_mutex.get());
    return static_cast<int>(m_entries.size());
}

std::shared_ptr<const EventLog> EventLogger::getLog(int index) const
{
    KvMutexLocker lock(m_mutex.get());
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
        return nullptr;
    return m_entries[static_cast<size_t>(index)];
}

void EventLogger::clearAllLogs()
{
    Entries dropped;
    {
        KvMutexLocker lock(m_mutex.get());
        dropped.swap(m_entries);
        m_entries.reserve(c_capacity);
    }
}

void EventLogger::escapeXml(const GfString& text, GfString& out)
{
    appendXmlEscaped(text, out, XmlOtherBytes::ValidUtf8);
}

void EventLogger::writeXml(GfString& out) const
{
    out += "<?xml version=\"1.0\" ?><PanelLogs>";
    // One lock for the whole document: entries cannot be dropped under it.
    KvMutexLocker lock(m_mutex.get());
    for (size_t i = m_entries.size(); i-- > 0;) {
        const EventLog* e = m_entries[i].get();
        char date[EventLog::c_dateSize];
        e->formatDate(date);
        out += "<Log><Date>";
        escapeXml(date, out);
        out += "</Date><Name>";
        if (const char* name = e->getObjectName())
            escapeXml(name, out);
        out += "</Name><Message>";
        escapeXml(e->getMessage(), out);
        out += "</Message></Log>";
    }
    out += "</PanelLogs>";
}
