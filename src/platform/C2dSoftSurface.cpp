/*
 * Creates, frees and describes the pixel memory that the blitter works on. c2dSurfAlloc() checks
 * the definition before it creates anything, then adopts the caller's memory or allocates zeroed
 * rows of its own; the drawing code relies on these checks for alignment and 32-bit offsets. The
 * owned flag set there decides whether c2dSurfFree() releases the pixels. Lock and unlock just
 * keep a count, and the pointer handed out is the surface memory itself, not a copy.
 */
#include "platform/C2dSoftSurface.h"

#include "platform/C2dPixel.h"
#include "platform/C2dSoftContext.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Applied to the surface's own rows when the caller gives no stride.
constexpr uint32_t c_rowAlign = 32;
constexpr uint32_t c_memoryAlign = 64;

uint64_t minimumStride(uint32_t format, uint32_t width)
{
    // Rounds a partial byte up, in 64 bits so that a large width cannot overflow: 5 pixels of 16
    // bits need (80 + 7) / 8 = 10 bytes.
    return (static_cast<uint64_t>(width) * c2d::bitsPerPixel(format) + 7) / 8;
}

} // namespace

C2dSoftSurface* C2dSoftSurface::from(C2D_SURFACE handle)
{
    auto* surface = static_cast<C2dSoftSurface*>(handle);
    return surface != nullptr && surface->tag == c_tag ? surface : nullptr;
}

uint32_t C2dSoftSurface::bytesPerPixel() const
{
    return c2d::bitsPerPixel(format) / 8;
}

C2D_STATUS c2dSurfAlloc(C2D_CONTEXT context, C2D_SURFACE* surface, C2dSurfaceDef* def)
{
    if (C2dSoftContext::from(context) == nullptr || surface == nullptr || def == nullptr)
        return C2D_STATUS_INVALID_PARAM;
    *surface = nullptr;
    if (c2d::bitsPerPixel(def->format) == 0 || def->width == 0 || def->height == 0
        || def->width > C2dSoftSurface::c_maxSize || def->height > C2dSoftSurface::c_maxSize
        || (def->flags & ~static_cast<uint32_t>(C2D_SURFACE_CALLER_MEMORY)) != 0)
        return C2D_STATUS_INVALID_PARAM;

    const bool callerMemory = (def->flags & C2D_SURFACE_CALLER_MEMORY) != 0;
    const uint64_t least = minimumStride(def->format, def->width);
    uint64_t stride = def->stride;
    // Caller rows are taken as packed, own rows are padded: 10 bytes become 32.
    if (stride == 0)
        stride = callerMemory ? least : (least + c_rowAlign - 1) / c_rowAlign * c_rowAlign;
    // Row offsets are 32-bit in the drawing code, and pixels are read as
    // whole words, so caller memory must be aligned to them.
    const uint32_t unit = c2d::bitsPerPixel(def->format) == 16 ? 2 : c2d::bitsPerPixel(def->format) == 32 ? 4 : 1;
    // An explicit stride must meet these limits for either kind of memory. The product is 64-bit,
    // so it is compared before it could wrap.
    if (stride < least || stride * def->height > INT32_MAX || stride % unit != 0)
        return C2D_STATUS_INVALID_PARAM;
    if (callerMemory && (def->host == nullptr || reinterpret_cast<uintptr_t>(def->host) % unit != 0))
        return C2D_STATUS_INVALID_PARAM;

    auto* s = new (std::nothrow) C2dSoftSurface;
    if (s == nullptr)
        return C2D_STATUS_OUT_OF_MEMORY;
    s->format = def->format;
    s->width = def->width;
    s->height = def->height;
    s->stride = static_cast<uint32_t>(stride);
    s->flags = def->flags;
    if (callerMemory) {
        s->host = static_cast<uint8_t*>(def->host);
        s->buffer = def->buffer;
    } else {
        // The size is rounded up to a multiple of the alignment, as aligned_alloc() expects: 3
        // rows of 32 bytes, 96 in all, become 128.
        const size_t bytes = (stride * def->height + c_memoryAlign - 1) / c_memoryAlign * c_memoryAlign;
        s->host = static_cast<uint8_t*>(std::aligned_alloc(c_memoryAlign, bytes));
        if (s->host == nullptr) {
            delete s;
            return C2D_STATUS_OUT_OF_MEMORY;
        }
        std::memset(s->host, 0, bytes);
        s->owned = true;
    }
    // Tells a caller that passed 0 which stride is in use. The address of allocated pixels is not
    // written to def; c2dSurfLock() and c2dSurfQuery() give it.
    def->stride = s->stride;
    *surface = s;
    return C2D_STATUS_OK;
}

C2D_STATUS c2dSurfFree(C2D_CONTEXT context, C2D_SURFACE surface)
{
    C2dSoftContext* ctx = C2dSoftContext::from(context);
    C2dSoftSurface* s = C2dSoftSurface::from(surface);
    if (ctx == nullptr || s == nullptr)
        return C2D_STATUS_INVALID_PARAM;
    // Comes before the delete, so that this context's source, destination and mask do not point at
    // freed memory.
    ctx->forget(s);
    if (s->owned)
        std::free(s->host);
    s->tag = 0;
    delete s;
    return C2D_STATUS_OK;
}

C2D_STATUS c2dSurfLock(C2D_CONTEXT context, C2D_SURFACE surface, void** host)
{
    C2dSoftSurface* s = C2dSoftSurface::from(surface);
    if (C2dSoftContext::from(context) == nullptr || s == nullptr || host == nullptr)
        return C2D_STATUS_INVALID_PARAM;
    ++s->locks;
    *host = s->host;
    return C2D_STATUS_OK;
}

C2D_STATUS c2dSurfUnlock(C2D_CONTEXT context, C2D_SURFACE surface)
{
    C2dSoftSurface* s = C2dSoftSurface::from(surface);
    if (C2dSoftContext::from(context) == nullptr || s == nullptr)
        return C2D_STATUS_INVALID_PARAM;
    // An unlock without a matching lock fails and leaves the count at zero.
    if (s->locks == 0)
        return C2D_STATUS_FAILED;
    --s->locks;
    return C2D_STATUS_OK;
}

// Reports the stride in use, not the one asked for, and the pixel pointer, without needing a lock.
C2D_STATUS c2dSurfQuery(C2D_CONTEXT context, C2D_SURFACE surface, C2dSurfaceDef* def)
{
    const C2dSoftSurface* s = C2dSoftSurface::from(surface);
    if (C2dSoftContext::from(context) == nullptr || s == nullptr || def == nullptr)
        return C2D_STATUS_INVALID_PARAM;
    *def = C2dSurfaceDef { s->format, s->width, s->height, s->stride, s->buffer, s->host, s->flags };
    return C2D_STATUS_OK;
}
