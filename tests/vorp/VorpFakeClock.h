// Drives the protocol library's clock by hand for the life of one test.
#pragma once

#include "vorp/VorpTimer.h"

#include <atomic>
#include <cstdint>

class FakeClock {
public:
    explicit FakeClock(uint64_t start)
    {
        s_now = start;
        VorpTimer::setClockSource(&now);
    }
    ~FakeClock() { VorpTimer::setClockSource(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void set(uint64_t time) { s_now = time; }
    void advance(uint64_t ms) { s_now += ms; }
    uint64_t get() const { return s_now; }

private:
    static uint64_t now() { return s_now; }
    static inline std::atomic<uint64_t> s_now { 0 };
};
