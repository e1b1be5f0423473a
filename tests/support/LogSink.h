// Collects the lines a logger hands to a context printer.
#pragma once

#include "kv/kvLog.h"

#include <mutex>
#include <string>
#include <vector>

class LogSink {
public:
    static void print(void* context, const char* line) { static_cast<LogSink*>(context)->add(line); }

    // Adds the sink as context printer "sink" to the logger and those below it.
    void attach(KvLogger* logger) { kvLogAddContextPrinter(logger, "sink", this, &LogSink::print); }
    void detach(KvLogger* logger) { kvLogRemoveContextPrinter(logger, "sink", this); }

    void add(const char* line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.emplace_back(line);
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // The lines holding the text, and those holding both texts.
    int count(const std::string& text) const { return countWith(text, text); }
    int countWith(const std::string& first, const std::string& second) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const std::string& line : m_lines)
            n += line.find(first) != std::string::npos && line.find(second) != std::string::npos ? 1 : 0;
        return n;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};
