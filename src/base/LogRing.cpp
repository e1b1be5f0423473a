/*
 * Keeps the latest log entries in one array allocated at construction. write fills the slot at
 * m_next and moves on, starting over at the capacity, while entry counts back from there. One
 * mutex guards both, and an m_next of -1 turns them off when there is no array.
 */
#include "base/LogRing.h"

#include <cstdlib>
#include <cstring>

LogRing::LogRing(int capacity)
    : m_mutex(makeKvMutex())
    , m_entries(
          capacity > 0 ? static_cast<LogEntry*>(std::calloc(static_cast<size_t>(capacity), sizeof(LogEntry))) : nullptr)
    , m_capacity(capacity)
    , m_next(m_entries ? 0 : -1)
    , m_wrapped(false)
{
}

void LogRing::Free::operator()(LogEntry* e) const
{
    std::free(e);
}

LogRing::~LogRing() { }

void LogRing::write(int category, int level, time_t time, const char* text)
{
    // Checked before the lock; the text and its terminating zero must fit for the strcpy below.
    if (!text || std::strlen(text) >= sizeof(LogEntry::text))
        return;
    KvMutexLocker lock(m_mutex.get());
    if (m_next < 0)
        return;
    LogEntry& e = m_entries[static_cast<size_t>(m_next)];
    e.category = category;
    e.level = level;
    e.time = time;
    std::strcpy(e.text, text);
    if (++m_next >= m_capacity) {
        m_next = 0;
        m_wrapped = true;
    }
}

int LogRing::count() const
{
    KvMutexLocker lock(m_mutex.get());
    if (m_next < 0)
        return 0;
    return m_wrapped ? m_capacity : m_next;
}

bool LogRing::entry(int n, LogEntry& out) const
{
    KvMutexLocker lock(m_mutex.get());
    if (m_next < 0 || n < 0 || n >= m_capacity)
        return false;
    // With capacity 4, a wrapped ring and m_next 1, entry 0 is slot 0, and entry 1 gives -1, which
    // becomes slot 3. Before wrapping, a negative index means the entry was not written yet.
    int index = m_next - 1 - n;
    if (index < 0 && m_wrapped)
        index += m_capacity;
    if (index < 0)
        return false;
    out = m_entries[static_cast<size_t>(index)];
    return true;
}
