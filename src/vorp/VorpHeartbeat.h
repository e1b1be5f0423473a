// A diagnostic file that a thread rewrites with one line to show it is
// alive. It is rewritten at most once a second (scaled by kvTimeScale): a
// link that passes its loop for every message must not spend each pass on a
// file write. A file that cannot be written is passed over.
#pragma once

#include <chrono>
#include <string>

class VorpHeartbeat {
public:
    // systemPath is mapped into the system root on every write.
    explicit VorpHeartbeat(std::string systemPath)
        : m_path(std::move(systemPath))
    {
    }

    // Whether the next write would reach the file: the first one does, then
    // one a second.
    bool due() const;
    void write(const std::string& line);

private:
    std::string m_path;
    std::chrono::steady_clock::time_point m_last {};
    bool m_written = false;
};
