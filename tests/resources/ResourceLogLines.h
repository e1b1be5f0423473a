// Test helper: collects the log lines of the graphic category while it lives.
#pragma once

#include "base/Logger.h"

#include <mutex>
#include <string>

namespace restest {

class ResourceLogLines : public LoggerSubscriber {
public:
    ResourceLogLines()
    {
        Logger::Instance()->Enable("graphic");
        Logger::Instance()->setSubscriber(this);
    }
    ~ResourceLogLines() override
    {
        Logger::Instance()->setSubscriber(nullptr);
        Logger::Instance()->Disable("graphic");
    }
    void logLine(const char* line) override
    {
        std::lock_guard lock(m_mutex);
        m_text += line;
        m_text += '\n';
    }
    bool contains(const std::string& part)
    {
        std::lock_guard lock(m_mutex);
        return m_text.find(part) != std::string::npos;
    }

private:
    std::mutex m_mutex;
    std::string m_text;
};

} // namespace restest
