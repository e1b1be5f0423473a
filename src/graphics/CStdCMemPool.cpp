/*
 * Serves image memory from the C heap, with the multi-factor forms reduced to one byte count by
 * product first. A count of 0 means either a zero factor or an oversized product: Alloc returns
 * null for both, while Realloc frees the old block only for a zero factor. The surface argument is
 * ignored.
 */
#include "graphics/CStdCMemPool.h"

#include <cstdlib>
#include <limits>

namespace {

// 0 stands for a product that does not fit 32 bits.
uint32_t product(uint32_t a, uint32_t b, uint32_t c)
{
    uint64_t bytes = uint64_t(a) * b * c;
    // a * b is tested alone because the triple product can wrap 64 bits: 2^31 * 2^31 * 4 leaves 0
    // in bytes.
    if (uint64_t(a) * b > std::numeric_limits<uint32_t>::max() || bytes > std::numeric_limits<uint32_t>::max())
        return 0;
    return static_cast<uint32_t>(bytes);
}

} // namespace

void* CStdCMemPool::Alloc(uint32_t size)
{
    return std::malloc(size);
}

void* CStdCMemPool::Alloc(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t bytes = product(a, b, c);
    return bytes ? Alloc(bytes) : nullptr;
}

void* CStdCMemPool::Realloc(void* old, uint32_t size)
{
    // Zero is handled here because what realloc does for size 0 varies between C libraries.
    if (size == 0) {
        Free(old);
        return nullptr;
    }
    if (!old)
        return Alloc(size);
    return std::realloc(old, size);
}

void* CStdCMemPool::Realloc(void* old, uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t bytes = product(a, b, c);
    if (bytes == 0 && a && b && c)
        return nullptr; // too large: the old block stays with the caller
    return Realloc(old, bytes);
}

void CStdCMemPool::Free(void* memory)
{
    if (memory)
        std::free(memory);
}

void* CStdCMemPool::Alloc(uint32_t width, uint32_t height, uint32_t pixelSize, void*)
{
    return Alloc(width, height, pixelSize);
}

void* CStdCMemPool::Realloc(void* old, uint32_t width, uint32_t height, uint32_t pixelSize, void*)
{
    return Realloc(old, width, height, pixelSize);
}
