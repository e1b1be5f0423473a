// Clocks of the operating-system layer.
//
// kvCurrentTimeGet is the program's time base: signed milliseconds since an
// arbitrary point at boot, never decreasing, with the resolution of one clock
// tick. It counts the ticks of times(), whose 32-bit value wraps (after about
// 248 days at 100 ticks a second); every wrap seen adds 2^32 ticks, so the
// clock keeps rising across it. Every timer, deadline and kick interval of the
// program is measured on it.
//
// kvClockGet and kvClockSet read and set the wall clock in local time;
// kvClockSet also writes the hardware clock ("/dev/rtc"), which keeps local
// time. Under a system root the setting is recorded instead (kvHostAction.h):
// the program never sets the clock of the machine it is tested on.
#pragma once

#include <cstdint>
#include <ctime>

int64_t kvCurrentTimeGet();

// Milliseconds per clock tick: 1000 / sysconf(_SC_CLK_TCK), an integer.
int64_t kvCurrentTimeMsPerTick();

// The raw tick count as times() gives it, cut to 32 bits.
using KvTickSource = int32_t (*)();

// Replaces the tick source (null: times() again) and starts the wrap count
// afresh. For tests that drive the clock across a wrap or through long
// periods; returns the previous source.
KvTickSource kvCurrentTimeTickSourceSet(KvTickSource source);

// Fills t with the local time. 0, or -1 when the time cannot be read.
int kvClockGet(struct tm* t);

// Sets the system time and the hardware clock from t (local time; mktime
// normalises t in place, so 31 April becomes 1 May). -1 when t cannot be
// converted, or when the hardware clock cannot be opened or written (the
// system time then stays set).
int kvClockSet(struct tm* t);
