// The abstract allocator images take their pixel memory from. What it hands
// out is an opaque handle: a heap address, or a blitter surface the image
// locks to reach its pixels.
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
