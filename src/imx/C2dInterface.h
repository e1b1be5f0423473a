// The one object through which the program uses the 2D blitter. It owns the
// library context and serialises every call into the library with one
// recursive mutex, the innermost lock of the program: each drawing, lock,
// unlock, allocate, free and finish operation is one indivisible use of the
// shared context state. It keeps a registry of the surfaces it created with
// memory figures for the console ("show c2d"), and owns the worker pool that
// converts decoded images into blitter surfaces in the background.
//
// A drawing operation waits only for the previous one at its start
// (c2dFinish) and submits its own without waiting (c2dFlush), so the CPU goes
// on while the blitter works; code that reads a surface with the CPU calls
// finish first.
//
// Locks: m_contextMutex before m_surfaceMutex. The statistics take only the
// surface mutex. getInstance takes no lock: its first call comes from the
// platform's construction, before any other thread uses the blitter.
#pragma once

#include "graphics/GfRgb.h"
#include "kv/KvLockPtr.h"
#include "platform/C2dLibrary.h"

#include <cstdint>
#include <map>
#include <memory>

struct KvMutex;
class KvCLIPrinter;
class ImageConvertThreadPool;

class C2dInterface {
public:
    // Surfaces over the caller's memory: registered, never counted.
    static constexpr uint32_t c_callerMemoryFlags = 1;
    static constexpr int c_convertWorkers = 5;

    static C2dInterface* getInstance();
    static void Destroy();
    virtual ~C2dInterface();
    C2dInterface(const C2dInterface&) = delete;
    C2dInterface& operator=(const C2dInterface&) = delete;

    // Library status (0 success) unless said otherwise; a surface is passed
    // as a pointer to the caller's handle.
    int createSurface(void** surface, C2dSurfaceDef* def);
    // Format 8 for 2 bytes a pixel, else 9; defOut (28 bytes) receives the
    // completed definition when not null.
    int createSurface(void** surface, unsigned width, unsigned height, unsigned bytesPerPixel, void* defOut);
    int destroySurface(void** surface);
    // 0 or -1.
    int lockSurface(void** surface, void** host);
    int unlockSurface(void** surface);
    int drawBlit(void** src, C2dRect* srcRect, void** dst, C2dRect* dstRect, C2dRect* clipRect, unsigned rotation,
        unsigned char globalAlpha, C2D_ALPHA_BLEND_MODE blend, void** mask, C2dPoint* maskOffset);
    int drawRect(void** dst, C2dRect* rect, GfRgb colour, unsigned char globalAlpha, C2D_ALPHA_BLEND_MODE blend);
    int drawMaskRect(void** dst, C2dRect* rect, unsigned char value);
    int finish();

    // The console command "show c2d" [-v] [-s]: the surface table and the
    // counters.
    void showC2dStatistics(KvCLIPrinter* printer, int argc, char** argv);

    ImageConvertThreadPool* getThreadPool() const { return m_pThreadPool; }

    // The counters, under the surface mutex.
    uint32_t getBytesAllocated() const;
    uint32_t getSurfacesAllocated() const;
    uint32_t getMaxBytesAllocated() const;
    uint32_t getTotalAllocations() const;

    static const char* formatName(uint32_t format);
    static const char* statusText(int status);
    // The bytes a counted surface is charged: stride x height raised to a
    // multiple of 4096.
    static uint32_t countedBytes(const C2dSurfaceDef& def);
    // "<prefix>surfaceDef: format=... flags=..." through the debug print.
    static void printSurfaceDef(const char* prefix, const C2dSurfaceDef& def);

    static C2dInterface* m_pInstance;

private:
    C2dInterface();
    void registerSurface(void* surface, const C2dSurfaceDef& def);
    int allocate(void** surface, C2dSurfaceDef* def);
    // After the drawing state is set: draw, report, flush.
    int submit(const char* name, C2D_STATUS status);
    // The rectangle fills: no source, no mask, the colour as foreground.
    int fill(const char* name, void** dst, C2dRect* rect, uint32_t colour, unsigned char globalAlpha,
        C2D_ALPHA_BLEND_MODE blend);
    uint32_t counter(const uint32_t C2dInterface::*member) const;

    ImageConvertThreadPool* m_pThreadPool = nullptr;
    C2D_CONTEXT m_context = nullptr;
    KvMutexPtr m_contextMutex;
    KvMutexPtr m_surfaceMutex;
    std::map<void*, std::unique_ptr<C2dSurfaceDef>> m_surfaces;
    uint32_t m_bytesAllocated = 0;
    uint32_t m_surfacesAllocated = 0;
    uint32_t m_maxBytesAllocated = 0;
    uint32_t m_maxSurfacesAllocated = 0;
    uint32_t m_totalAllocations = 0;
};

// A surface's memory mapped for the CPU (lockSurface) for one scope, given
// back (unlockSurface) at its end or at release() if the lock succeeded.
class C2dSurfaceLock {
public:
    C2dSurfaceLock(C2dInterface& c2d, void** surface)
        : m_c2d(c2d)
        , m_surface(surface)
    {
        relock();
    }
    ~C2dSurfaceLock() { release(); }
    C2dSurfaceLock(const C2dSurfaceLock&) = delete;
    C2dSurfaceLock& operator=(const C2dSurfaceLock&) = delete;

    bool locked() const { return m_locked; }
    // The memory as the last successful lock mapped it (null if it did not).
    void* host() const { return m_host; }
    // Locks again after a release; true when it holds.
    bool relock()
    {
        if (!m_locked)
            m_locked = m_c2d.lockSurface(m_surface, &m_host) == 0;
        return m_locked;
    }
    void release()
    {
        if (m_locked) {
            m_locked = false;
            m_c2d.unlockSurface(m_surface);
        }
    }

private:
    C2dInterface& m_c2d;
    void** m_surface;
    void* m_host = nullptr;
    bool m_locked = false;
};
