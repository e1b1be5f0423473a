// The protocol library's notion of time: milliseconds since boot, and the
// random delays it spreads its retries with.
#pragma once

#include <cstdint>

class VorpTimer {
public:
    using ClockSource = uint64_t (*)();

    static uint64_t getCurrentTime();
    // lo plus a random offset below hi - lo; an empty or reversed range gives lo.
    static int getRandom(int lo, int hi);
    static uint64_t getRandomTime(int lo, int hi);
    static bool isExpired(uint64_t due);

    // Tests drive the protocol's time-outs with a clock of their own; null
    // restores the runtime layer's monotonic clock.
    static void setClockSource(ClockSource source);
};
