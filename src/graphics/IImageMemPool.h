// A memory pool that allocates by image geometry. surfaceDef, when not null,
// receives the completed blitter surface definition (C2dSurfaceDef) of a new
// blitter surface, from which the image learns its stride; heap pools leave it
// untouched.
#pragma once

#include "graphics/IMemPool.h"

class IImageMemPool : public IMemPool {
public:
    using IMemPool::Alloc;
    using IMemPool::Realloc;

    void* Alloc(uint32_t size) override { return Alloc(size, 1, 1, nullptr); }
    void* Realloc(void* old, uint32_t size) override { return Realloc(old, size, 1, 1, nullptr); }
    virtual void* Alloc(uint32_t width, uint32_t height, uint32_t pixelSize, void* surfaceDef) = 0;
    virtual void* Realloc(void* old, uint32_t width, uint32_t height, uint32_t pixelSize, void* surfaceDef) = 0;
};
