// Clocks of the operating-system layer.
//
// kvCurrentTimeGet is the program's time base: signed milliseconds since an
// arbitrary point at boot, never decreasing. It reads the monotonic clock
// (CLOCK_MONOTONIC) without a lock: times() counted only 10 ms ticks and cost
// a walk of every thread of the process in the kernel, so a 33 ms frame timer
// fired every 40 ms. Every timer, deadline and kick interval of the program is
// measured on it.
//
// Tests drive it through a tick source of their own: a 32-bit count that wraps
// like a hardware tick counter; every wrap seen adds 2^32 ticks, so the clock
// keeps rising across it.
//
// kvClockGet and kvClockSet read and set the wall clock in local time;
// kvClockSet also writes the hardware clock ("/dev/rtc"), which keeps local
// time. Under a system root the setting is recorded instead (kvHostAction.h):
// the program never sets the clock of the machine it is tested on.
#pragma once

#include <cstdint>
#include <ctime>

int64_t kvCurrentTimeGet();

// Milliseconds per clock tick: the clock's resolution, 1.
int64_t kvCurrentTimeMsPerTick();

// A raw tick count cut to 32 bits, one tick a millisecond.
using KvTickSource = int32_t (*)();

// Replaces the clock by a tick source (null: the monotonic clock again) and
// starts the wrap count afresh. For tests that drive the clock across a wrap
// or through long periods; returns the previous source (null for the
// monotonic clock).
KvTickSource kvCurrentTimeTickSourceSet(KvTickSource source);

// Fills t with the local time. 0, or -1 when the time cannot be read.
int kvClockGet(struct tm* t);

// Sets the system time and the hardware clock from t (local time; mktime
// normalises t in place, so 31 April becomes 1 May). -1 when t cannot be
// converted, or when the hardware clock cannot be opened or written (the
// system time then stays set).
int kvClockSet(struct tm* t);
