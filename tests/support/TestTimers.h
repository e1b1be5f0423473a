// A timer service of its own for a test, on a clock that only advance()
// moves: its threads never start, advance() fires every timer that falls due
// on the calling thread, in due order, stepping the clock from one due time
// to the next.
#pragma once

#include "base/TimerManager.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

class TestTimers {
public:
    TestTimers() { s_now = 1000000; }
    TestTimers(const TestTimers&) = delete;
    TestTimers& operator=(const TestTimers&) = delete;

    TimerManager& manager() { return m_manager; }

    void advance(uint64_t ms)
    {
        uint64_t until = s_now + ms;
        for (;;) {
            while (m_manager.fastThread().fireNext() || m_manager.slowThread().fireNext()) { }
            if (s_now >= until)
                return;
            uint64_t step = std::min(m_manager.fastThread().nextWait(), m_manager.slowThread().nextWait());
            s_now = std::min(until, s_now + std::max<uint64_t>(step, 1));
        }
    }

private:
    static uint64_t clock() { return s_now; }

    static inline std::atomic<uint64_t> s_now { 0 };
    TimerManager m_manager { &TestTimers::clock };
};
