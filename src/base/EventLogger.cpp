#include "base/EventLogger.h"

#include "kv/KvMutex.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

EventLogger* EventLogger::m_EventLoggerInstance = nullptr;

namespace {

// Length of the UTF-8 sequence that starts at s (at most n bytes), or 0 when
// it is not a well-formed one.
size_t utf8Length(const unsigned char* s, size_t n)
{
    size_t length = s[0] < 0xC2 ? 0 : s[0] < 0xE0 ? 2 : s[0] < 0xF0 ? 3 : s[0] < 0xF5 ? 4 : 0;
    if (length == 0 || length > n)
        return 0;
    for (size_t i = 1; i < length; ++i)
        if ((s[i] & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points above U+10FFFF.
    if ((s[0] == 0xE0 && s[1] < 0xA0) || (s[0] == 0xED && s[1] >= 0xA0) || (s[0] == 0xF0 && s[1] < 0x90)
        || (s[0] == 0xF4 && s[1] >= 0x90))
        return 0;
    return length;
}

} // namespace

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
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = s[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (c >= 0x80) {
                size_t n = utf8Length(s + i, text.size() - i);
                if (n) {
                    out.append(text, i, n);
                    i += n;
                    continue;
                }
                out += '?';
            } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                out += '?';
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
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
