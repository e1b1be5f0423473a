// The SIP stack's one timer list. The clock is the time of day in whole
// seconds times 1000, kept in 32 bits: every timer fires on a whole-second
// step, and the clock wraps after about 49.7 days.
//
// The list is sorted by expiry, earliest first; a timer whose expiry
// overflowed 32 bits carries the wrap mark and sorts after every unmarked one,
// so it neither fires before the clock has wrapped nor holds back unmarked
// timers that are due. When the clock wraps, every unmarked timer left over
// from before is overdue and fires, and every mark is cleared.
//
// A handle is void once its callback runs; owners clear their stored handle
// at the start of the callback.
#pragma once

#include <cstdint>

using ztsip_tmr_callback = void (*)(void* context, uint32_t tag, uint32_t duration);

struct ztsip_tmr {
    ztsip_tmr* next;
    ztsip_tmr* prev;
    void* context;
    uint32_t tag;
    uint32_t duration;
    uint32_t expiry;
    uint8_t wrap;
    ztsip_tmr_callback callback;
};

// Clears the list (module start).
void ztsip_tmr_init();
ztsip_tmr* ztsip_tmr_start(void* context, uint32_t tag, uint32_t duration_ms, ztsip_tmr_callback callback);
// The longest wait a timer holds, in whole seconds: its duration is 32-bit
// milliseconds, a little under 49.7 days.
constexpr uint32_t c_ztsipTmrLongestS = UINT32_MAX / 1000u;
// A period of whole seconds as a timer duration, held to the longest wait a
// timer holds (a longer grant is refreshed early rather than wrapped short).
uint32_t ztsip_tmr_seconds(uint64_t seconds);
void ztsip_tmr_cancel(ztsip_tmr* timer);
// Fires every due timer.
void ztsip_tmr_expiry();
// The stack clock now.
uint32_t ztsip_tmr_clock();
// The head of the list (tests, diagnostics).
const ztsip_tmr* ztsip_tmr_head();
int ztsip_tmr_count();

// The clock source, replaceable so that tests drive it; nullptr restores the
// time of day.
using ztsip_clock_fn = uint32_t (*)();
void ztsip_tmr_set_clock(ztsip_clock_fn fn);
