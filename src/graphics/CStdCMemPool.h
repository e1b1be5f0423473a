// Heap memory for software images. The geometry forms allocate width × height
// × pixel size bytes, computed without wrapping: a product beyond 32 bits is
// refused, never cut to a small block the image would overrun.
#pragma once

#include "graphics/IImageMemPool.h"

class CStdCMemPool : public IImageMemPool {
public:
    using IImageMemPool::Alloc;
    using IImageMemPool::Realloc;

    void* Alloc(uint32_t size) override;
    void* Alloc(uint32_t a, uint32_t b, uint32_t c) override;
    void* Realloc(void* old, uint32_t size) override;
    void* Realloc(void* old, uint32_t a, uint32_t b, uint32_t c) override;
    void Free(void* memory) override;
    void* Alloc(uint32_t width, uint32_t height, uint32_t pixelSize, void* surfaceDef) override;
    void* Realloc(void* old, uint32_t width, uint32_t height, uint32_t pixelSize, void* surfaceDef) override;
};
