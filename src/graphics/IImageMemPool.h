// A memory pool that allocates by image geometry. The surface-definition
// argument, when not null, receives the completed blitter surface definition
// of a new surface, from which the image learns its stride. The byte-count
// forms treat a size as an image of that width, height 1 and pixel size 1.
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
