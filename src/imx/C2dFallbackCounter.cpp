#include "imx/C2dFallbackCounter.h"

#include <atomic>

namespace {

// Read on the painting threads, set on the main thread.
std::atomic<C2dFallbackCounter*> g_counter { nullptr };

} // namespace

C2dFallbackCounter* C2dFallbackCounter::get()
{
    return g_counter.load(std::memory_order_acquire);
}

C2dFallbackCounter* C2dFallbackCounter::set(C2dFallbackCounter* counter)
{
    return g_counter.exchange(counter, std::memory_order_acq_rel);
}
