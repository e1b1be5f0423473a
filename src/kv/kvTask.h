// Task services of the operating-system layer: delays, the task name and a
// wall-clock time value with a millisecond difference.
#pragma once

#include <cstdint>

// Sleeps ms milliseconds; 0 only yields the processor. -1 when the wait failed
// (a negative time, or a signal).
int kvTaskDelay(long ms);
// The name of the calling task for diagnostics: always the empty text.
const char* kvTaskNameGet();

// Wall-clock time: seconds since the epoch (unsigned, so it runs to 2106) and
// nanoseconds (microseconds times 1000).
struct KvTime {
    uint32_t seconds = 0;
    uint32_t nanoseconds = 0;
};

int kvTimeGet(KvTime* time);
// Milliseconds from earlier to later; 0 when later lies before earlier.
uint32_t kvTimeDiffMs(const KvTime& earlier, const KvTime& later);
