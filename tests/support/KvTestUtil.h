// Small helpers of the layer's tests: bounded waits, a scaled clock for the long
// supervision limits, and a FIFO reader standing in for an outside process.
#pragma once

#include "kv/kvTimeScale.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Names the rows of a table test after their name field.
struct RowName {
    template <class Row> std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return info.param.name;
    }
};

inline long elapsedMs(std::chrono::steady_clock::time_point since)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// Expects a wait of ms milliseconds to fail with the layer's time-out.
template <class Wait> void expectTimesOut(Wait wait, long ms)
{
    auto start = std::chrono::steady_clock::now();
    errno = 0;
    EXPECT_EQ(wait(ms), -1);
    EXPECT_EQ(errno, 203);
    EXPECT_GE(elapsedMs(start), ms);
}

// Runs the layer's long waits at the given scale for one scope.
class ScopedTimeScale {
public:
    explicit ScopedTimeScale(double scale)
        : m_previous(kvTimeScale())
    {
        kvTimeScaleSet(scale);
    }
    ~ScopedTimeScale() { kvTimeScaleSet(m_previous); }
    ScopedTimeScale(const ScopedTimeScale&) = delete;
    ScopedTimeScale& operator=(const ScopedTimeScale&) = delete;

private:
    double m_previous;
};

// Creates a FIFO and collects everything written into it on a thread of its own.
class FifoReader {
public:
    explicit FifoReader(const std::string& path)
        : m_path(path)
    {
        ::mkfifo(path.c_str(), 0600);
        // Read-write: the open does not wait for a writer and reads never see end of file.
        m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        m_thread = std::thread([this] { collect(); });
    }
    ~FifoReader()
    {
        m_stop = true;
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool open() const { return m_fd >= 0; }
    std::string data() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_data;
    }

private:
    void collect()
    {
        while (!m_stop) {
            pollfd p { m_fd, POLLIN, 0 };
            if (::poll(&p, 1, 5) <= 0)
                continue;
            char buf[256];
            ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_data.append(buf, static_cast<size_t>(n));
            }
        }
    }

    std::string m_path;
    int m_fd = -1;
    std::atomic<bool> m_stop { false };
    mutable std::mutex m_mutex;
    std::string m_data;
    std::thread m_thread;
};
