// A live subscriber of the Logger that keeps every line it is handed.
#pragma once

#include "base/Logger.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// Registers itself with the Logger singleton when built and clears the subscriber when destroyed,
// so it collects only during its own lifetime. Lines are stored and read under one mutex, and
// readers get copies that later logging cannot change.
class LineCollector : public LoggerSubscriber {
public:
    LineCollector() { Logger::Instance()->setSubscriber(this); }
    ~LineCollector() override { Logger::Instance()->setSubscriber(nullptr); }

    void logLine(const char* line) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.emplace_back(line);
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // The lines that contain text.
    std::vector<std::string> with(const std::string& text) const
    {
        std::vector<std::string> out;
        // lines() returns a copy, so the lock is not held during the search.
        for (const auto& l : lines())
            if (l.find(text) != std::string::npos)
                out.push_back(l);
        return out;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};
