/*
 * Allocates, fills, measures and frees text chunks; header and data bytes share one allocation, so
 * a chunk is freed as a whole.
 */
#include "sip/ztsip_buf.h"
#include "sip/ztsip_stats.h"

#include <cstdlib>
#include <cstring>

ztsip_buf* ztsip_buf_new(uint16_t capacity)
{
    auto* b = static_cast<ztsip_buf*>(ztsip_calloc(1, sizeof(ztsip_buf) + capacity));
    if (b)
        b->capacity = capacity;
    return b;
}

ztsip_buf* ztsip_buf_from(const void* bytes, uint16_t length)
{
    ztsip_buf* b = ztsip_buf_new(length);
    if (b) {
        if (length)
            std::memcpy(b->data(), bytes, length);
        b->used = length;
    }
    return b;
}

void ztsip_buf_free(ztsip_buf* chain)
{
    while (chain) {
        // The link is read first, as it lies in the memory about to be freed.
        ztsip_buf* next = chain->next;
        ztsip_free(chain);
        chain = next;
    }
}

uint32_t ztsip_buf_chain_length(const ztsip_buf* chain)
{
    uint32_t n = 0;
    for (; chain; chain = chain->next)
        n += chain->used;
    return n;
}
