// C2dImage: its life, the conversion into the surface and its cancelling.
#include "imx/C2dImage.h"

#include "base/Logger.h"
#include "imx/C2dInterface.h"
#include "imx/C2dMemPool.h"
#include "imx/ImageConvertThreadPool.h"
#include "kv/kvClock.h"
#include "kv/kvTask.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// Jobs handed to the pool and not yet taken by a worker. A worker takes its
// image out under this lock before it touches the image; an owner that finds
// its image still here withdraws it the same way. Never destroyed: workers
// may still ask at the end of the process.
std::mutex g_jobsMutex;
std::unordered_set<C2dImage*>& registeredJobs()
{
    static auto* jobs = new std::unordered_set<C2dImage*>;
    return *jobs;
}

// Premultiplies a straight-alpha pixel for the blitter; the mark (bit 0 of
// blue) is kept, and a red that was not 0 stays at least 1.
inline GfRgb premultiplied(GfRgb p)
{
    unsigned a = p >> 24;
    if (a == 255)
        return p;
    unsigned r = (p >> 16) & 0xFF;
    unsigned g = (p >> 8) & 0xFF;
    unsigned b = p & 0xFF;
    unsigned r2 = (r * a) >> 8;
    if (r2 == 0 && a != 0 && r != 0)
        r2 = 1;
    unsigned g2 = (g * a) >> 8;
    unsigned b2 = (((b * a) >> 8) & 0xFEu) | (b & 1u);
    return (GfRgb(a) << 24) | (GfRgb(r2) << 16) | (GfRgb(g2) << 8) | GfRgb(b2);
}

} // namespace

// The pool's work for one image: the conversion, unless the owner withdrew it
// meanwhile (then the pointer is not even followed).
void c2dConvertQueuedImage(C2dImage* image)
{
    {
        std::lock_guard<std::mutex> lock(g_jobsMutex);
        if (!registeredJobs().erase(image))
            return;
        image->m_running.store(true);
        image->m_queued.store(false);
    }
    image->run();
}

C2dImage::C2dImage() = default;
C2dImage::C2dImage(const GfString& fileName)
    : GfImage(fileName)
{
}
C2dImage::C2dImage(const GfImage* src)
    : GfImage(src)
{
}
C2dImage::C2dImage(int size, const char* data, bool pngFirst, const GfString& name, bool flashEligible,
    long long expiry, unsigned long group)
    : GfImage(size, data, pngFirst, name, flashEligible, expiry, group)
{
}
C2dImage::C2dImage(int width, int height, int depth, bool flashEligible, GfString name, int param1, int param2,
    long long expiry, unsigned long group)
    : GfImage(width, height, depth, flashEligible, name, param1, param2, expiry, group)
{
}
C2dImage::C2dImage(size_t size, const char* data, int width, int height, ImageFormat format)
    : GfImage(size, data, width, height, format)
{
}

C2dImage::~C2dImage()
{
    Logger::Instance()->Print("%s this=%p queued=%d running=%d", "virtual C2dImage::~C2dImage()",
        static_cast<void*>(this), int(m_queued.load()), int(m_running.load()));
    releaseAll();
}

void C2dImage::cancelConversion()
{
    bool withdrawn = false;
    {
        std::lock_guard<std::mutex> lock(g_jobsMutex);
        if (registeredJobs().erase(this)) {
            withdrawn = true;
            m_queued.store(false);
        } else if (m_running.load()) {
            m_jobState.store(c_jobCancel);
        }
    }
    if (withdrawn) {
        if (C2dInterface::m_pInstance && C2dInterface::m_pInstance->getThreadPool())
            C2dInterface::m_pInstance->getThreadPool()->remove(this);
        return;
    }
    // A running job sees the cancel within a pixel; its last act is to clear
    // m_running, so from then on nothing of this image is touched.
    for (int waited = 0; m_running.load(std::memory_order_acquire); ++waited) {
        if (waited == 1000)
            Logger::Instance()->Print("%s this=%p still waiting for its conversion",
                "void C2dImage::cancelConversion()", static_cast<void*>(this));
        kvTaskDelay(1);
    }
}

void C2dImage::freeCpuPixels()
{
    std::free(m_cpuPixels);
    m_cpuPixels = nullptr;
}

void C2dImage::releaseAll()
{
    cancelConversion();
    freeCpuPixels();
    releasePixels();
    m_prepared = false;
}

bool C2dImage::allocateSurface(int width, int height, const char* where)
{
    C2dSurfaceDef def {};
    m_bytesPerPixel = 4;
    m_pixels = m_pool ? m_pool->Alloc(width, height, 4, &def) : nullptr;
    if (!m_pixels) {
        // Below the pool's threshold the image is made in software instead.
        if (width < 0 || height < 0 || C2dMemPool::takes(uint32_t(width), uint32_t(height), 4))
            Logger::Instance()->Print("!!! %s malloc() out of memory !!!\n", where);
        m_bytesPerPixel = 0;
        return false;
    }
    m_stride = static_cast<int>(def.stride);
    m_width = static_cast<int>(def.width);
    m_height = static_cast<int>(def.height);
    m_cacheSize = objectSize() + uint32_t(m_height) * m_stride;
    m_cpuPixels = static_cast<unsigned char*>(std::malloc(pixelBytes()));
    if (!m_cpuPixels) {
        Logger::Instance()->Print("!!! %s malloc() out of memory !!!\n", where);
        releasePixels();
        reset();
        return false;
    }
    m_prepared = false;
    return true;
}

unsigned char* C2dImage::lockMemBuf() const
{
    return m_cpuPixels;
}

void C2dImage::unlockMemBuf() const { }

uint32_t C2dImage::objectSize() const
{
    return sizeof(C2dImage);
}

int C2dImage::prepare(bool synchronous)
{
    if (m_prepared)
        return 0;
    if (m_running || m_queued)
        return 1;
    m_synchronous = synchronous;
    startConversion();
    return 0;
}

void C2dImage::startConversion()
{
    if (m_prepared || m_running || m_queued)
        return;
    if (m_synchronous) {
        m_jobState = c_jobWanted;
        run();
        m_synchronous = false;
        return;
    }
    ImageConvertThreadPool* pool = C2dInterface::getInstance()->getThreadPool();
    if (!pool)
        return; // the surface stays stale
    c2dSetImageConvertFunction(c2dConvertQueuedImage);
    m_jobState = c_jobWanted;
    {
        std::lock_guard<std::mutex> lock(g_jobsMutex);
        registeredJobs().insert(this);
        m_queued.store(true);
    }
    pool->queue(this);
}

void C2dImage::run()
{
    static const char* const c_where = "void C2dImage::run()";
    m_running.store(true);
    m_queued.store(false);
    bool converted = false;
    void* surface = m_pixels;
    if (!cancelled() && !m_prepared && surface && m_cpuPixels) {
        C2dSurfaceLock mapping(*C2dInterface::getInstance(), &surface);
        if (!mapping.locked()) {
            Logger::Instance()->Print("%s error locking surface", c_where);
        } else {
            const bool synchronous = m_synchronous;
            bool ok = true;
            int64_t sliceStart = synchronous ? 0 : kvCurrentTimeGet();
            for (int y = 0; ok && y < m_height; ++y) {
                const auto* src = reinterpret_cast<const GfRgb*>(m_cpuPixels + ptrdiff_t(y) * m_stride);
                void* host = mapping.host();
                auto* dst = host ? reinterpret_cast<GfRgb*>(static_cast<unsigned char*>(host) + ptrdiff_t(y) * m_stride)
                                 : nullptr;
                if (!dst) {
                    Logger::Instance()->Print("%s this=%p %s ERROR!!! pSrc=%p pDst=%p", "run", static_cast<void*>(this),
                        getName(), static_cast<const void*>(src), static_cast<void*>(dst));
                    ok = false;
                    break;
                }
                if (cancelled()) {
                    ok = false;
                    break;
                }
                for (int x = 0; x < m_width; ++x) {
                    dst[x] = premultiplied(src[x]);
                    if (cancelled()) {
                        ok = false;
                        break;
                    }
                }
                if (!ok || synchronous)
                    continue;
                if (kvCurrentTimeGet() - sliceStart > c_sliceMs) {
                    // Let the drawing thread at the blitter between slices.
                    mapping.release();
                    if (!cancelled())
                        kvTaskDelay(c_pauseMs);
                    while (!cancelled() && !mapping.locked()) {
                        if (!mapping.relock())
                            kvTaskDelay(0);
                    }
                    ok = mapping.locked() && !cancelled();
                    sliceStart = kvCurrentTimeGet();
                }
            }
            converted = ok;
        }
    }
    if (converted)
        m_prepared = true;
    m_jobState.store(c_jobEnded);
    m_running.store(false, std::memory_order_release); // the job's last touch of the image
}

void C2dImage::copyC2dSurfacetoImage()
{
    if (!m_prepared || !m_pixels || !m_cpuPixels)
        return;
    void* surface = m_pixels;
    C2dSurfaceLock mapping(*C2dInterface::getInstance(), &surface);
    if (!mapping.locked() || !mapping.host()) {
        Logger::Instance()->Print("%s error locking surface", "void C2dImage::copyC2dSurfacetoImage()");
        return;
    }
    std::memcpy(m_cpuPixels, mapping.host(), pixelBytes());
}
