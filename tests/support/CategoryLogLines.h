// Test helper: the log lines of one category (raised to full detail) while it
// lives, as one text to search.
#pragma once

#include "base/Logger.h"
#include "support/NumberInText.h"

#include <mutex>
#include <string>

class CategoryLogLines : public LoggerSubscriber {
public:
    explicit CategoryLogLines(const char* category)
        : m_category(category)
    {
        Logger::Instance()->Enable(m_category.c_str());
        Logger::Instance()->setSubscriber(this);
    }
    ~CategoryLogLines() override
    {
        Logger::Instance()->setSubscriber(nullptr);
        Logger::Instance()->Disable(m_category.c_str());
    }
    CategoryLogLines(const CategoryLogLines&) = delete;
    CategoryLogLines& operator=(const CategoryLogLines&) = delete;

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
    // A number logged as itself (containsNumber).
    bool containsNumber(const std::string& digits)
    {
        std::lock_guard lock(m_mutex);
        return ::containsNumber(m_text, digits);
    }
    std::string text()
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    std::string m_category;
    std::mutex m_mutex;
    std::string m_text;
};
