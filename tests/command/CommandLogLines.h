// Every line of the command category at full detail while it lives.
#pragma once

#include "base/Logger.h"
#include "support/LineCollector.h" // tests/base

#include <string>

namespace cmdtest {

class LogLines {
public:
    LogLines() { Logger::Instance()->Enable("command"); }
    ~LogLines() { kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Command), 2); }
    // All of them, one a line.
    std::string text() const
    {
        std::string all;
        for (const std::string& line : m_lines.lines())
            all += line + "\n";
        return all;
    }

private:
    LineCollector m_lines;
};

} // namespace cmdtest
