// The image memory pool of the blitter: an image of at least 16384 bytes gets
// a blitter surface (RGB 565 for 2 bytes a pixel, else ARGB 8888); a smaller
// one gets nothing here, and its caller keeps it in heap memory. The handle
// handed out is the surface; the pool keeps no list (the blitter interface's
// registry counts the surfaces).
#pragma once

#include "graphics/IImageMemPool.h"

class C2dMemPool : public IImageMemPool {
public:
    static constexpr uint32_t c_minimumBytes = 16384;
    // Whether an image of that size may get a surface at all: a refusal below
    // the threshold is the pool's rule, not a lack of memory.
    static bool takes(uint32_t width, uint32_t height, uint32_t pixelSize)
    {
        return static_cast<uint64_t>(pixelSize) * width * height >= c_minimumBytes;
    }

    using IImageMemPool::Alloc;
    using IImageMemPool::Realloc;
    void* Alloc(uint32_t width, uint32_t height, uint32_t pixelSize, void* surfaceDef) override;
    void* Realloc(void* old, uint32_t width, uint32_t height, uint32_t pixelSize, void* surfaceDef) override;
    void Free(void* memory) override;
};
