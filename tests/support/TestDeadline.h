// Bounds a step of a test that could hang: when the scope is not left within
// the (scaled, see Eventually.h) limit, the test binary says so and aborts,
// after onExpiry has run (which may end a process the test started, so that
// it is not left behind). The watch runs on a thread of its own that takes no
// signal, so tests of signal handling see the same threads as without it.
#pragma once

#include "support/Eventually.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <thread>

class TestDeadline {
public:
    explicit TestDeadline(std::chrono::milliseconds limit, std::function<void()> onExpiry = {})
    {
        const std::chrono::milliseconds scaled = scaledDeadline(limit);
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        m_thread = std::thread([this, scaled, onExpiry = std::move(onExpiry)] {
            std::unique_lock lock(m_mutex);
            if (m_done.wait_for(lock, scaled, [this] { return m_finished; }))
                return;
            if (onExpiry)
                onExpiry();
            std::fprintf(stderr, "test deadline of %lld ms passed\n", static_cast<long long>(scaled.count()));
            std::abort();
        });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    explicit TestDeadline(unsigned seconds)
        : TestDeadline(std::chrono::seconds(seconds))
    {
    }
    ~TestDeadline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    TestDeadline(const TestDeadline&) = delete;
    TestDeadline& operator=(const TestDeadline&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};
