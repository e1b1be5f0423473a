/*
 * Keeps the timers in one doubly linked list sorted by wrap mark and then by expiry, so the expiry
 * pass only has to look at the head. Starting a timer sorts it in from the tail, cancelling
 * unlinks and frees it, and the pass fires from the head until it meets a timer that is not due.
 */
#include "sip/ztsip_tmr.h"
#include "sip/ztsip_stats.h"

#include "sip/ztsip_service.h"
#include "sip/ztsip_trace.h"

#include <cstdlib>
#include <ctime>

// A fatal report from the timer code therefore prints as "ztsip_service", with a line number of
// this source.
#define ZTSIP_THIS_FILE ZTSIP_FILE_SERVICE

namespace {

uint32_t timeOfDayClock()
{
    return (uint32_t)((uint64_t)std::time(nullptr) * 1000u);
}

struct TimerList {
    ztsip_tmr* head = nullptr;
    ztsip_tmr* tail = nullptr;
    uint32_t last_clock = 0;
    int count = 0;
    ztsip_clock_fn clock = timeOfDayClock;
};

TimerList s_list;

// Marked timers sort after every unmarked one.
bool notAfter(const ztsip_tmr* a, const ztsip_tmr* b)
{
    if (a->wrap != b->wrap)
        return a->wrap < b->wrap;
    return a->expiry <= b->expiry;
}

void unlink(ztsip_tmr* t)
{
    if (t->prev)
        t->prev->next = t->next;
    else
        s_list.head = t->next;
    if (t->next)
        t->next->prev = t->prev;
    else
        s_list.tail = t->prev;
    t->next = t->prev = nullptr;
    --s_list.count;
}

void fire(ztsip_tmr* t)
{
    // The record leaves the list and is freed before the callback runs, so its fields are copied
    // first; the callback may then start or cancel other timers.
    unlink(t);
    ztsip_tmr_callback cb = t->callback;
    void* ctx = t->context;
    uint32_t tag = t->tag;
    uint32_t duration = t->duration;
    ztsip_free(t);
    if (cb)
        cb(ctx, tag, duration);
}

} // namespace

void ztsip_tmr_init()
{
    while (s_list.head) {
        ztsip_tmr* t = s_list.head;
        unlink(t);
        ztsip_free(t);
    }
    s_list.last_clock = 0;
}

void ztsip_tmr_set_clock(ztsip_clock_fn fn)
{
    s_list.clock = fn ? fn : timeOfDayClock;
}

uint32_t ztsip_tmr_clock()
{
    return s_list.clock();
}

const ztsip_tmr* ztsip_tmr_head()
{
    return s_list.head;
}

int ztsip_tmr_count()
{
    return s_list.count;
}

ztsip_tmr* ztsip_tmr_start(void* context, uint32_t tag, uint32_t duration_ms, ztsip_tmr_callback callback)
{
    auto* t = static_cast<ztsip_tmr*>(ztsip_calloc(1, sizeof(ztsip_tmr)));
    if (!t) {
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return nullptr;
    }
    uint32_t now = ztsip_tmr_clock();
    t->context = context;
    t->tag = tag;
    t->duration = duration_ms;
    t->expiry = now + duration_ms;
    // Unsigned overflow shows as a sum below now: 4,294,960,000 plus 10,000 gives 2,704, so the
    // timer is marked.
    t->wrap = t->expiry < now ? 1 : 0;
    t->callback = callback;
    // From the tail: after every timer that is due no later, so equal
    // expiries fire in the order they were started.
    ztsip_tmr* after = s_list.tail;
    while (after && !notAfter(after, t))
        after = after->prev;
    t->prev = after;
    t->next = after ? after->next : s_list.head;
    if (t->next)
        t->next->prev = t;
    else
        s_list.tail = t;
    if (after)
        after->next = t;
    else
        s_list.head = t;
    ++s_list.count;
    return t;
}

uint32_t ztsip_tmr_seconds(uint64_t seconds)
{
    // 5,000,000 s is cut to 4,294,967 s, giving 4,294,967,000 ms, which still fits in 32 bits.
    return (uint32_t)(seconds > c_ztsipTmrLongestS ? c_ztsipTmrLongestS : seconds) * 1000u;
}

void ztsip_tmr_cancel(ztsip_tmr* timer)
{
    if (!timer || !s_list.head)
        return;
    unlink(timer);
    ztsip_free(timer);
}

void ztsip_tmr_expiry()
{
    uint32_t now = ztsip_tmr_clock();
    if (now < s_list.last_clock) {
        // Wrapped: what is left unmarked was due before the wrap and is
        // overdue now; the marked ones enter the clock's new round. The
        // order stays sorted, as every unmarked timer came first.
        for (ztsip_tmr* t = s_list.head; t; t = t->next) {
            if (!t->wrap)
                t->expiry = 0;
            t->wrap = 0;
        }
    }
    s_list.last_clock = now;
    // The head is read afresh on each round because a callback may change the list; a zero-length
    // timer started there can fire in this same pass.
    while (s_list.head && !s_list.head->wrap && s_list.head->expiry <= now)
        fire(s_list.head);
}
