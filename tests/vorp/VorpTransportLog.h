// The IP transport's log lines in a test.
#pragma once

#include "support/Eventually.h"
#include "support/LogSink.h"

#include "kv/kvLog.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

// The transport's log lines at full detail while it lives: they tell when
// the link has passed a point (a blink weighed, a bind taken, a turn of its
// loop), after which what did not happen is known not to have happened.
class TransportLog {
public:
    TransportLog()
        : m_log(kvLogGetLogger("comps.vorp.transport"))
        , m_level(kvLogGetLevel(m_log))
    {
        kvLogSetLevel(m_log, 5);
        m_sink.attach(m_log);
    }
    ~TransportLog()
    {
        m_sink.detach(m_log);
        kvLogSetLevel(m_log, m_level);
    }
    TransportLog(const TransportLog&) = delete;
    TransportLog& operator=(const TransportLog&) = delete;

    std::size_t count(const std::string& text) const
    {
        const auto lines = m_sink.lines();
        return std::size_t(std::count_if(
            lines.begin(), lines.end(), [&](const auto& l) { return l.find(text) != std::string::npos; }));
    }
    // True once n lines hold text; false after ms.
    bool waitCount(const std::string& text, std::size_t n, int ms = 5000) const
    {
        return eventually([&] { return count(text) >= n; }, std::chrono::milliseconds(ms));
    }

private:
    KvLogger* m_log;
    int m_level;
    LogSink m_sink;
};
