/*
 * Wraps the C heap calls and counts live blocks: a non-null result adds one, a non-null free takes
 * one off. The count orders no other data, so relaxed atomics are enough.
 */
#include "sip/ztsip_stats.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<long> g_memory { 0 };

void* counted(void* block)
{
    if (block)
        g_memory.fetch_add(1, std::memory_order_relaxed);
    return block;
}

} // namespace

void* ztsip_calloc(size_t count, size_t size)
{
    return counted(std::calloc(count, size));
}

void* ztsip_malloc(size_t size)
{
    return counted(std::malloc(size));
}

void ztsip_free(void* block)
{
    if (!block)
        return;
    g_memory.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

long ztsip_stats_memory()
{
    return g_memory.load(std::memory_order_relaxed);
}
