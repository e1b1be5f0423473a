// The image of the 2D blitter: a CPU-side copy of the pixels in heap memory
// (straight alpha, marks, the format of GfImage), which every pixel operation
// of GfImage reads and writes through lockMemBuf, and a blitter surface
// (m_pixels, premultiplied alpha, marks kept) that a conversion job brings up
// to date from that copy. The job runs at once on the caller's thread
// (prepare (true)) or on a worker of the blitter's conversion pool; until it
// has run, m_prepared is false and the painters draw in software.
//
// Threads: an image belongs to the thread that owns it (drawing, loading) and
// is converted by at most one pool worker at a time. The flags the two share
// are atomic. A job is first registered (queued), then taken by the worker
// under the same process-wide lock (running), so the owner always knows which
// of the two it is: a registered job is withdrawn without waiting, a running
// one is asked to cancel and waited for (it looks after every pixel). Every
// operation that changes or frees the pixels (the destructor, resize, the
// pixel operations, copies, loads, the move to flash) does that first, so no
// worker ever reads memory that changes or goes under it; the next prepare
// converts again.
#pragma once

#include "graphics/GfImage.h"
#include "platform/C2dLibrary.h"

#include <atomic>
#include <cstdint>

class C2dImage : public GfImage {
public:
    // m_jobState
    static constexpr uint8_t c_jobWanted = 0;
    static constexpr uint8_t c_jobCancel = 1;
    static constexpr uint8_t c_jobEnded = 2;
    // Work slices of a background conversion and the pause between them.
    static constexpr int64_t c_sliceMs = 50;
    static constexpr long c_pauseMs = 3;

    C2dImage();
    explicit C2dImage(const GfString& fileName);
    explicit C2dImage(const GfImage* src);
    C2dImage(int size, const char* data, bool pngFirst, const GfString& name, bool flashEligible, long long expiry,
        unsigned long group);
    C2dImage(int width, int height, int depth, bool flashEligible, GfString name, int param1, int param2,
        long long expiry, unsigned long group);
    C2dImage(size_t size, const char* data, int width, int height, ImageFormat format);
    ~C2dImage() override;

    void resolveMarkedPixels() override;
    void copy(const GfImage* src) override;
    void fill(GfRgb colour) override;
    void grey() override;
    unsigned char* lockMemBuf() const override;
    void unlockMemBuf() const override;
    uint32_t objectSize() const override;
    void resize(int width, int height) override;
    void beginPixelWrite() override;
    void clearLsbBlue() override;
    void clearLsbBlue(unsigned char* pixels) override;
    // 0 when the surface is current or a job was started (not yet current
    // unless synchronous); 1 while a job is queued or running.
    int prepare(bool synchronous) override;
    long encodeData(const char* directory) override;
    long decodeData(const char* directory) override;
    int loadFromFile(const GfString& fileName) override;
    int init(const GfImage* src) override;
    int loadFromMemory(int size, const char* data, bool pngFirst, const GfString& name, bool flashEligible,
        long long expiry, unsigned long group) override;
    int init(int width, int height, int depth, bool flashEligible, GfString name, int param1, int param2,
        long long expiry, unsigned long group) override;
    int init(size_t size, const char* data, int width, int height, ImageFormat format) override;
    using GfImage::init;

    // Starts a conversion when the surface is stale and none is queued or
    // running.
    void startConversion();
    // The conversion job (the pool's workers and synchronous requests).
    void run();
    // Copies the surface back into the CPU-side copy (after the blitter drew
    // into this image's own surface).
    void copyC2dSurfacetoImage();
    // The blitter drew into this image's surface: the surface is current and
    // the CPU-side copy takes its pixels over.
    void surfaceDrawn()
    {
        m_prepared = true;
        copyC2dSurfacetoImage();
    }

    bool isRunning() const { return m_running.load(); }

private:
    friend class C2dImageFactory;
    friend void c2dConvertQueuedImage(C2dImage* image);

    // Withdraws a queued job or cancels a running one and waits until no
    // worker touches the image any more.
    void cancelConversion();
    // Cancels, then gives back the surface and the CPU-side copy.
    void releaseAll();
    void freeCpuPixels();
    // A surface and CPU-side copy of width × height; the geometry comes from
    // the surface. False, after the out-of-memory print with where, without.
    bool allocateSurface(int width, int height, const char* where);
    bool cancelled() const { return m_jobState.load(std::memory_order_relaxed) != c_jobWanted; }
    // After a decode: marks cleared and a conversion started for a stale
    // surface; the load operations' result.
    int finishLoad();

    unsigned char* m_cpuPixels = nullptr;
    std::atomic<uint8_t> m_jobState { c_jobWanted };
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_queued { false };
    std::atomic<bool> m_synchronous { false };
};
