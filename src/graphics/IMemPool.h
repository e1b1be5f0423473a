// Where images get their pixel memory: a pool hands out opaque memory
// handles (a heap address, or a blitter surface the image locks to reach its
// pixels) so that the same image code can keep its pixels in ordinary or in
// blitter memory. Pools keep no state of their own and may be used from any
// thread.
#pragma once

#include <cstdint>

class IMemPool {
public:
    virtual ~IMemPool() = default;

    virtual void* Alloc(uint32_t size) = 0;
    virtual void* Alloc(uint32_t a, uint32_t b, uint32_t c) { return Alloc(a * b * c); }
    virtual void* Realloc(void* old, uint32_t size) = 0;
    virtual void* Realloc(void* old, uint32_t a, uint32_t b, uint32_t c) { return Realloc(old, a * b * c); }
    virtual void Free(void* memory) = 0;
};
