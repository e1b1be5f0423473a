// The program's clock driven by hand: kvCurrentTimeGet reads a tick count
// the test sets, for one scope.
#pragma once

#include "kv/kvClock.h"

#include <atomic>

class FakeClock {
public:
    explicit FakeClock(int32_t start)
    {
        ticks() = start;
        m_previous = kvCurrentTimeTickSourceSet([] { return ticks().load(); });
    }
    ~FakeClock() { kvCurrentTimeTickSourceSet(m_previous); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void set(int32_t t) { ticks() = t; }
    void advanceMs(int64_t ms) { ticks() += static_cast<int32_t>(ms / kvCurrentTimeMsPerTick()); }

private:
    static std::atomic<int32_t>& ticks()
    {
        static std::atomic<int32_t> t { 0 };
        return t;
    }
    KvTickSource m_previous;
};
