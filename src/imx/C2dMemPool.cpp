/*
 * Hands large images a blitter surface through C2dInterface, and returns null both for small
 * images and when the surface cannot be created.
 */
#include "imx/C2dMemPool.h"

#include "base/Logger.h"
#include "imx/C2dInterface.h"

void* C2dMemPool::Alloc(uint32_t width, uint32_t height, uint32_t pixelSize, void* surfaceDef)
{
    static constexpr const char* c_function
        = "virtual void* C2dMemPool::Alloc(unsigned int, unsigned int, unsigned int, void*)";
    // Multiplied in 64 bits so a huge request cannot wrap below the threshold: 65536 x 65536 x 4
    // would be 0 in 32 bits.
    const uint64_t bytes = static_cast<uint64_t>(pixelSize) * width * height;
    Logger* log = Logger::Instance();
    if (bytes < c_minimumBytes) {
        log->Print("%s Image too small to use c2d memory (height:%ld, width:%ld, pixelSize:%ld, bytes requested:%ld, "
                   "minimum request:%ld )",
            c_function, static_cast<long>(height), static_cast<long>(width), static_cast<long>(pixelSize),
            static_cast<long>(bytes), static_cast<long>(c_minimumBytes));
        return nullptr;
    }
    void* surface = nullptr;
    if (C2dInterface::getInstance()->createSurface(&surface, width, height, pixelSize, surfaceDef) != 0)
        return nullptr;
    log->Print("%s Placing image into c2d memory (height:%ld, width:%ld, pixelSize:%ld, bytes allocated:%ld, "
               "minimum request:%ld )",
        c_function, static_cast<long>(height), static_cast<long>(width), static_cast<long>(pixelSize),
        static_cast<long>(bytes), static_cast<long>(c_minimumBytes));
    return surface;
}

// The old surface is destroyed first and its pixels are not carried over. When the new request
// then yields null, the old handle is already gone and must not be used again.
void* C2dMemPool::Realloc(void* old, uint32_t width, uint32_t height, uint32_t pixelSize, void* surfaceDef)
{
    Free(old);
    return Alloc(width, height, pixelSize, surfaceDef);
}

void C2dMemPool::Free(void* memory)
{
    if (memory != nullptr)
        C2dInterface::getInstance()->destroySurface(&memory);
}
