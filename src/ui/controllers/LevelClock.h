// The time base of the level and joystick controllers: their ramp steps and
// pauses. The program runs on the steady clock; a test installs a driven one
// (set) so that the steps of a ramp can be counted without real-time margins.
#pragma once

#include <cstdint>

class LevelClock {
public:
    virtual ~LevelClock() = default;

    // Milliseconds of a monotonic clock.
    virtual int64_t nowMs();
    virtual void sleepMs(int64_t ms);

    // The installed clock, else the steady one; never null.
    static LevelClock* get();
    // Not owned; null restores the steady clock.
    static void set(LevelClock* clock);
};
