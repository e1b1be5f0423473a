/*
 * Wraps the C2D library for the process: one context, the surfaces allocated in it and the draws
 * that use it. Each library call on the live context runs under the context mutex, because the
 * context keeps its drawing state between calls and is shared by all threads. A second mutex
 * guards the surface map and the counters; where both are needed, the context mutex is taken
 * first. Draws wait for earlier work, set their state, draw and flush, so finish must be called
 * before relying on the result. The destructor stops the conversion workers, then frees the
 * remaining surfaces, then the context.
 */
#include "imx/C2dInterface.h"

#include "base/Logger.h"
#include "imx/ImageConvertThreadPool.h"
#include "kv/KvMutex.h"

namespace {

// Surface sizes are counted in whole units of this many bytes.
constexpr uint32_t c_countPage = 4096;
// Fill with the foreground colour, combined by blend mode and global alpha.
constexpr uint32_t c_drawRectParams = C2D_PARAM_FILL_BIT | C2D_PARAM_BLEND_BIT;

constexpr const char* c_lockFile = "src/imx/C2dInterface";

// The context and surface mutexes with this file as their owner in lock reports.
KvMutexLocker contextLock(KvMutex* mutex, const char* function)
{
    return KvMutexLocker(mutex, c_lockFile, 0, function, "c2d context");
}

KvMutexLocker surfaceLock(KvMutex* mutex, const char* function)
{
    return KvMutexLocker(mutex, c_lockFile, 0, function, "c2d surfaces");
}

// Lets callers pass null for "no surface"; the library then gets a null handle.
C2D_SURFACE handleOf(void** surface)
{
    return surface != nullptr ? *surface : nullptr;
}

} // namespace

C2dInterface* C2dInterface::m_pInstance = nullptr;

// Made on first use, and made anew on the first use after Destroy.
C2dInterface* C2dInterface::getInstance()
{
    if (m_pInstance == nullptr)
        m_pInstance = new C2dInterface;
    return m_pInstance;
}

// Deleting null does nothing, so a call without an instance only logs.
void C2dInterface::Destroy()
{
    Logger::Instance()->Print("%s instance=%p", "static void C2dInterface::Destroy()", static_cast<void*>(m_pInstance));
    delete m_pInstance;
    m_pInstance = nullptr;
}

C2dInterface::C2dInterface()
    : m_contextMutex(makeKvMutex())
    , m_surfaceMutex(makeKvMutex())
{
    Logger* log = Logger::Instance();
    log->Print("%s", "C2dInterface");
    KvMutexLocker lock = contextLock(m_contextMutex.get(), __func__);
    if (c2dCreateContext(&m_context) != C2D_STATUS_OK)
        m_context = nullptr;
    // Gives the context a known starting state. The draws below set again what varies between
    // them; colour keys, source rotation, raster operation and stretch mode are not among those
    // and keep the values given here. Without a context all of this is skipped, but the thread
    // pool is still made.
    if (m_context != nullptr) {
        c2dSetBrushSurface(m_context, nullptr, nullptr);
        c2dSetMaskSurface(m_context, nullptr, nullptr);
        c2dSetDstRectangle(m_context, nullptr);
        c2dSetSrcRectangle(m_context, nullptr);
        c2dSetBlendMode(m_context, C2D_ALPHA_BLEND_NONE);
        c2dSetGlobalAlpha(m_context, 255);
        c2dSetSrcColorkey(m_context, 0, 0);
        c2dSetDstColorkey(m_context, 0, 0);
        c2dSetSrcRotate(m_context, 0);
        c2dSetDstRotate(m_context, 0);
        c2dSetRop(m_context, C2D_ROP_NORMAL);
        c2dSetFgColor(m_context, 0xFF000000);
        c2dSetBgColor(m_context, 0);
        c2dSetGradientDirection(m_context, 5);
        c2dSetStretchMode(m_context, C2D_STRETCH_BILINEAR);
    }
    log->Print("%s creating thread pool", "C2dInterface");
    m_pThreadPool = new ImageConvertThreadPool(c2dImageConvertThreadFunction);
    log->Print("%s creating thread done", "C2dInterface");
}

C2dInterface::~C2dInterface()
{
    Logger* log = Logger::Instance();
    // Kept until the end: nobody may draw while the surfaces go.
    KvMutexLocker lock = contextLock(m_contextMutex.get(), __func__);
    log->Print("%s", "~C2dInterface");
    if (m_pThreadPool != nullptr) {
        log->Print("%s deleting thread pool", "~C2dInterface");
        // The workers' conversions use the blitter: the context mutex is
        // recursive, but it is held here, so they must not be waited for
        // with it. Let go while the pool stops them.
        lock.unlock();
        delete m_pThreadPool;
        m_pThreadPool = nullptr;
        lock = contextLock(m_contextMutex.get(), __func__);
        log->Print("%s thread pool deleted", "~C2dInterface");
    }
    // Takes the first entry anew each round, since destroySurface erases from the map and would
    // invalidate an iterator. The inner block gives the surface mutex back before destroySurface
    // takes it again. A null surface after the block means the map is empty.
    for (;;) {
        void* surface = nullptr;
        {
            KvMutexLocker surfaces = surfaceLock(m_surfaceMutex.get(), __func__);
            if (!m_surfaces.empty())
                surface = m_surfaces.begin()->first;
        }
        if (surface == nullptr)
            break;
        if (destroySurface(&surface) != C2D_STATUS_OK) {
            // The library refuses it: forget it rather than loop forever.
            KvMutexLocker surfaces = surfaceLock(m_surfaceMutex.get(), __func__);
            m_surfaces.erase(surface);
        }
    }
    // The context goes after its surfaces, because freeing a surface needs it.
    lock.unlock();
    c2dDestroyContext(m_context);
    // For an instance deleted directly and not through Destroy, so that getInstance does not
    // return a dead pointer.
    if (m_pInstance == this)
        m_pInstance = nullptr;
    log->Print("%s done", "~C2dInterface");
}

const char* C2dInterface::statusText(int status)
{
    switch (status) {
    case C2D_STATUS_OK:
        return "Success";
    case C2D_STATUS_FAILED:
        return "Failed";
    case C2D_STATUS_NOT_SUPPORTED:
        return "Not Supported";
    case C2D_STATUS_OUT_OF_MEMORY:
        return "Out of Memory";
    case C2D_STATUS_INVALID_PARAM:
        return "Invalid Parameter";
    default:
        return "Unknown";
    }
}

// The format number is the index, so the order of the names must follow the library's numbering. 8
// gives the RGB 565 name, 12 the last one, and 13 or more "Unknown".
const char* C2dInterface::formatName(uint32_t format)
{
    static constexpr const char* c_names[] = {
        "Alpha Mask (1bpp)",
        "Alpha Mask (4bpp)",
        "Alpha Mask (8bpp)",
        "Color      (8bpp)",
        "ARGB 4444 (16bpp)",
        "RGBA 4444 (16bpp)",
        "ARGB 1555 (16bpp)",
        "RGBA 5551 (16bpp)",
        "RGB  565  (16bpp)",
        "ARGB 8888 (32bpp)",
        "RGBA 8888 (32bpp)",
        "ABGR 8888 (32bpp)",
        "BGR  888  (24bpp)",
    };
    return format < std::size(c_names) ? c_names[format] : "Unknown";
}

// Rounds up to whole pages: a stride of 800 and 100 rows make 80000 bytes, counted as 20 pages or
// 81920. The product is formed in 64 bits so that it cannot wrap before rounding.
uint32_t C2dInterface::countedBytes(const C2dSurfaceDef& def)
{
    const uint64_t bytes = static_cast<uint64_t>(def.stride) * def.height;
    return static_cast<uint32_t>((bytes + c_countPage - 1) / c_countPage * c_countPage);
}

void C2dInterface::printSurfaceDef(const char* prefix, const C2dSurfaceDef& def)
{
    Logger::Instance()->Print("%ssurfaceDef: format=%d width=%d height=%d stride=%d buffer=%p host=%p flags=%d", prefix,
        static_cast<int>(def.format), static_cast<int>(def.width), static_cast<int>(def.height),
        static_cast<int>(def.stride), def.buffer, def.host, static_cast<int>(def.flags));
}

// The library completes def, including the stride, so registration has to follow the allocation.
// Both happen under the context mutex, so no other thread can destroy the surface in between. On
// failure *surface keeps its old value.
int C2dInterface::allocate(void** surface, C2dSurfaceDef* def)
{
    C2D_STATUS status;
    {
        KvMutexLocker lock = contextLock(m_contextMutex.get(), __func__);
        C2D_SURFACE handle = nullptr;
        status = c2dSurfAlloc(m_context, &handle, def);
        // A caller that passes no place for the handle still has the surface registered, and the
        // destructor frees it.
        if (status == C2D_STATUS_OK && surface != nullptr)
            *surface = handle;
        if (status == C2D_STATUS_OK)
            registerSurface(handle, *def);
    }
    if (status != C2D_STATUS_OK)
        Logger::Instance()->Print("C2dInterface::createSurface error %s", statusText(status));
    return status;
}

// Called with the context mutex held. m_totalAllocations counts every call; the other counters
// skip surfaces over caller memory, which are still entered in the map so that the destructor
// finds them.
void C2dInterface::registerSurface(void* surface, const C2dSurfaceDef& def)
{
    KvMutexLocker lock = surfaceLock(m_surfaceMutex.get(), __func__);
    ++m_totalAllocations;
    auto copy = std::unique_ptr<C2dSurfaceDef>(new (std::nothrow) C2dSurfaceDef(def));
    // The order of the tests matters: emplace must run before the flags are looked at. If the copy
    // cannot be allocated, the surface is neither recorded nor counted, and destroySurface then
    // finds no entry and subtracts nothing.
    if (copy != nullptr && m_surfaces.emplace(surface, std::move(copy)).second && def.flags != c_callerMemoryFlags) {
        m_bytesAllocated += countedBytes(def);
        ++m_surfacesAllocated;
        if (m_bytesAllocated > m_maxBytesAllocated)
            m_maxBytesAllocated = m_bytesAllocated;
        if (m_surfacesAllocated > m_maxSurfacesAllocated)
            m_maxSurfacesAllocated = m_surfacesAllocated;
    }
}

// def is input and output: the caller sets format and size, the library completes the rest.
int C2dInterface::createSurface(void** surface, C2dSurfaceDef* def)
{
    if (def == nullptr || def->width == 0 || def->height == 0) {
        Logger::Instance()->Print("C2dInterface::createSurface !!!ERROR!!! pSurface*[%p] pDef w[%d] h[%d]",
            static_cast<void*>(surface), def ? static_cast<int>(def->width) : 0,
            def ? static_cast<int>(def->height) : 0);
        return C2D_STATUS_FAILED;
    }
    return allocate(surface, def);
}

int C2dInterface::createSurface(void** surface, unsigned width, unsigned height, unsigned bytesPerPixel, void* defOut)
{
    // Only 2 bytes per pixel selects RGB565; any other value gives ARGB8888. The stride starts at
    // 0 and is read back from the library through defOut, which must point to a C2dSurfaceDef and
    // is written only on success.
    C2dSurfaceDef def { bytesPerPixel == 2 ? static_cast<uint32_t>(C2D_COLOR_RGB565)
                                           : static_cast<uint32_t>(C2D_COLOR_ARGB8888),
        width, height, 0, nullptr, nullptr, 0 };
    int status = allocate(surface, &def);
    if (status == C2D_STATUS_OK && defOut != nullptr)
        *static_cast<C2dSurfaceDef*>(defOut) = def;
    return status;
}

// The map and counters change only after the library has freed the surface; a refused one stays
// recorded. The caller's handle is not cleared, so it must not be used again after success.
int C2dInterface::destroySurface(void** surface)
{
    C2D_SURFACE handle = handleOf(surface);
    C2D_STATUS status;
    {
        KvMutexLocker lock = contextLock(m_contextMutex.get(), __func__);
        status = c2dSurfFree(m_context, handle);
        if (status == C2D_STATUS_OK) {
            KvMutexLocker surfaces = surfaceLock(m_surfaceMutex.get(), __func__);
            auto it = m_surfaces.find(handle);
            if (it != m_surfaces.end()) {
                if (it->second->flags != c_callerMemoryFlags) {
                    // Computed from the definition stored at registration, so exactly the amount
                    // added then is taken off, whatever the caller did to its own copy.
                    m_bytesAllocated -= countedBytes(*it->second);
                    --m_surfacesAllocated;
                }
                m_surfaces.erase(it);
            }
        }
    }
    if (status != C2D_STATUS_OK)
        Logger::Instance()->Print("C2dInterface::destroySurface error %s", statusText(status));
    return status;
}

// Returns 0 or -1, not a C2D status as createSurface and destroySurface do. The context mutex is
// held only for the call, not while the surface stays mapped, so a successful lock needs its own
// unlockSurface.
int C2dInterface::lockSurface(void** surface, void** host)
{
    C2D_STATUS status;
    {
        KvMutexLocker lock = contextLock(m_contextMutex.get(), __func__);
        status = c2dSurfLock(m_context, handleOf(surface), host);
    }
    if (status == C2D_STATUS_OK)
        return 0;
    Logger::Instance()->Print("C2dInterface::lockSurface error %s", statusText(status));
    return -1;
}

int C2dInterface::unlockSurface(void** surface)
{
    C2D_STATUS status;
    {
        KvMutexLocker lock = contextLock(m_contextMutex.get(), __func__);
        status = c2dSurfUnlock(m_context, handleOf(surface));
    }
    if (status == C2D_STATUS_OK)
        return 0;
    Logger::Instance()->Print("C2dInterface::unlockSurface error %s", statusText(status));
    return -1;
}

// The caller must hold the context mutex. The draw has already been issued when its status arrives
// here as the argument. The flush hands it to the hardware without waiting and is done after an
// error too; the status returned is the draw's.
int C2dInterface::submit(const char* name, C2D_STATUS status)
{
    if (status != C2D_STATUS_OK)
        Logger::Instance()->Print("%s: error %s", name, statusText(status));
    c2dFlush(m_context);
    return status;
}

// The mutex covers everything from the first setting to the flush, since another thread's draw in
// between would change the state of this one.
int C2dInterface::drawBlit(void** src, C2dRect* srcRect, void** dst, C2dRect* dstRect, C2dRect* clipRect,
    unsigned rotation, unsigned char globalAlpha, C2D_ALPHA_BLEND_MODE blend, void** mask, C2dPoint* maskOffset)
{
    KvMutexLocker lock = contextLock(m_contextMutex.get(), __func__);
    // Waits for earlier drawing, so that the state and surfaces are not changed under work still
    // in progress.
    c2dFinish(m_context);
    c2dSetSrcSurface(m_context, handleOf(src));
    c2dSetDstSurface(m_context, handleOf(dst));
    c2dSetSrcRectangle(m_context, srcRect);
    c2dSetDstRectangle(m_context, dstRect);
    c2dSetDstClipRect(m_context, clipRect);
    c2dSetDstRotate(m_context, rotation);
    c2dSetGlobalAlpha(m_context, globalAlpha);
    // A mask counts only together with its offset. The other branch is needed because the context
    // would otherwise still apply the mask of an earlier blit.
    if (mask != nullptr && maskOffset != nullptr)
        c2dSetMaskSurface(m_context, *mask, maskOffset);
    else
        c2dSetMaskSurface(m_context, nullptr, nullptr);
    c2dSetBlendMode(m_context, blend);
    return submit("drawBlit", c2dDrawBlit(m_context));
}

// The common part of drawRect and drawMaskRect; name appears in the lock report and in the error
// print. Source and mask are cleared because an earlier blit may have left its own in the context.
int C2dInterface::fill(
    const char* name, void** dst, C2dRect* rect, uint32_t colour, unsigned char globalAlpha, C2D_ALPHA_BLEND_MODE blend)
{
    KvMutexLocker lock = contextLock(m_contextMutex.get(), name);
    c2dFinish(m_context);
    c2dSetSrcSurface(m_context, nullptr);
    c2dSetSrcRectangle(m_context, nullptr);
    c2dSetDstSurface(m_context, handleOf(dst));
    c2dSetDstRectangle(m_context, rect);
    c2dSetDstRotate(m_context, 0);
    c2dSetGlobalAlpha(m_context, globalAlpha);
    c2dSetMaskSurface(m_context, nullptr, nullptr);
    c2dSetBlendMode(m_context, blend);
    c2dSetFgColor(m_context, colour);
    return submit(name, c2dDrawRect(m_context, c_drawRectParams));
}

int C2dInterface::drawRect(
    void** dst, C2dRect* rect, GfRgb colour, unsigned char globalAlpha, C2D_ALPHA_BLEND_MODE blend)
{
    return fill("drawRect", dst, rect, colour, globalAlpha, blend);
}

// The value goes in as the low byte of the colour, 128 as 0x00000080. Without blending and at full
// alpha it replaces what the rectangle held.
int C2dInterface::drawMaskRect(void** dst, C2dRect* rect, unsigned char value)
{
    return fill("drawMaskRect", dst, rect, value, 255, C2D_ALPHA_BLEND_NONE);
}

// Blocks until the hardware has done all submitted work; the draws themselves return right after
// their flush.
int C2dInterface::finish()
{
    KvMutexLocker lock = contextLock(m_contextMutex.get(), __func__);
    return c2dFinish(m_context);
}

// Takes the surface mutex only, so reading a counter does not wait for a draw that holds the
// context. Each getter locks separately, so two values read one after the other may belong to
// different moments.
uint32_t C2dInterface::counter(const uint32_t C2dInterface::*member) const
{
    KvMutexLocker lock(m_surfaceMutex.get());
    return this->*member;
}

uint32_t C2dInterface::getBytesAllocated() const
{
    return counter(&C2dInterface::m_bytesAllocated);
}

uint32_t C2dInterface::getSurfacesAllocated() const
{
    return counter(&C2dInterface::m_surfacesAllocated);
}

// The highest value m_bytesAllocated has reached; destroying surfaces does not lower it.
uint32_t C2dInterface::getMaxBytesAllocated() const
{
    return counter(&C2dInterface::m_maxBytesAllocated);
}

// Counts successful allocations over the life of the instance, including surfaces over caller
// memory, and does not fall when they are destroyed.
uint32_t C2dInterface::getTotalAllocations() const
{
    return counter(&C2dInterface::m_totalAllocations);
}
