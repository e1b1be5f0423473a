// The in-memory ring of log entries that the telnet console lists: a fixed
// number of entries, the oldest overwritten first. Entry 0 is the newest.
#pragma once

#include "kv/KvLockPtr.h"
#include "kv/KvMutex.h"

#include <cstdint>
#include <ctime>
#include <memory>

struct LogEntry {
    int32_t category;
    int32_t level;
    time_t time;
    char text[1024];
};

class LogRing {
public:
    explicit LogRing(int capacity);
    ~LogRing();
    LogRing(const LogRing&) = delete;
    LogRing& operator=(const LogRing&) = delete;

    // A text of 1024 characters or more is ignored, as is everything when the
    // ring could not be had.
    void write(int category, int level, time_t time, const char* text);
    int count() const;
    // Copies entry n (0 = newest); false when there is no such entry.
    bool entry(int n, LogEntry& out) const;

private:
    struct Free {
        void operator()(LogEntry* e) const;
    };
    KvMutexPtr m_mutex;
    std::unique_ptr<LogEntry[], Free> m_entries; // zeroed pages arrive as they are first written
    int m_capacity;
    int m_next; // -1: unusable
    bool m_wrapped;
};
