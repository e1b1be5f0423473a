// The i.MX frame buffer: the Linux frame-buffer device "/dev/fb0" driven with
// the 2D blitter doing every pixel copy.
//
// The device memory holds three pages of a triple-height virtual screen
// (each page's height aligned to 32 rows), then two off-screen buffers of the
// logical screen's size - the drawing buffer that GfGraphic paints and the
// composition buffer in which rectangles wait for the next flip - and a small
// surface for the pointer. copyToScreen blits a painted rectangle from the
// drawing buffer into the composition buffer, merges it into the pending
// box and wakes "FbVsyncThread"; that thread copies the pending box (and the
// cursor) into the page that is not shown, pans the display to it, and copies
// the same into the page it left, so the glass never shows half a rectangle.
// While a page transition runs, rectangles go to the transition thread.
//
// When the drawing thread has nothing more to paint (drawPassEnded) and the
// last pass is on the glass, the vsync thread tells the device so with the
// effects still running (FbDevice::notePassFinished): the screen is at rest.
//
// With the display rotated by 90 or 270 degrees the logical screen is the
// device's height wide; rectangles are turned on their way to the pages.
//
// Locks, in order: the frame-buffer mutex (held by a page transition for its
// whole run; the vsync pass only tries it, and giving it back wakes the pass
// for what waited), the compose mutex (the pending
// rectangles and flags, and the composition buffer between copyToScreen and
// the pass), then the buffer mutexes of the C2dBuffers, the source before the
// composition buffer; the blitter interface's own mutex is innermost.
#pragma once

#include "graphics/GfFrameBuffer.h"
#include "kv/KvLockPtr.h"
#include "kv/KvMutex.h"
#include "kv/kvThread.h"
#include "platform/C2dLibrary.h"

#include <linux/fb.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <source_location>

struct KvMutex;
struct KvSem;
class C2dBuffer;
class FbDevice;
class IMXC2dCursor;
class OpenGLControlThread;

class IMXC2dFrameBuffer : public GfFrameBuffer {
public:
    static constexpr int c_pages = 3;
    static constexpr int c_textures = 4;
    static constexpr int c_rowAlign = 32;
    static constexpr int c_rotatedStrideAlign = 128;
    static constexpr std::size_t c_cursorLength = 3328; // 26 rows of 128 bytes

    enum VsyncState : int { Running = 0, StopRequested = 1, Stopped = 2 };

    IMXC2dFrameBuffer();
    // extraLines: rows at the bottom of the device screen that are not part
    // of the panel's screen (the i.MX platform knows them per board).
    explicit IMXC2dFrameBuffer(int extraLines);
    ~IMXC2dFrameBuffer() override;

    void connect(int width, int height) override;
    void disconnect() override;
    void showCursor() override;
    void hideCursor() override;
    void displayOff() override;
    void copyToScreen(const GfRect& rect, const GfBuffer* source) override;
    GfPainter* getPainter() override;
    GfBuffer* getBuffer() override;
    int takeFrameBufferMutex(int timeoutMs) override;
    void giveFrameBufferMutex(bool offsetMoved) override;
    void createTextureBuffer(int index, const EglImageDescription* image) override;
    void copyTextureBuffer(int index, const TextureRect* rect) override;
    void deleteTextureBuffer(int index) override;
    void presentTransitionFrame(const uint32_t* pixels, int width, int height) override;
    void drawPassEnded(int effects) override;
    void connectScreen(int width, int height) override;

    void blankScreen();
    int run();
    static int vsyncThread(KvArg self, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg);

    // Where a logical rectangle lands on the device for a rotation, on a
    // device screen of width x height.
    static C2dRect deviceRect(const GfRect& rect, int rotation, int width, int height);

    bool isActive() const { return m_active.load(); }
    int getDisplayedPage() const { return m_displayedPage.load(); }
    int getAlignedHeight() const { return m_alignedHeight; }
    int getRotation() const { return m_rotation; }
    // Rectangles wait for a vsync pass that has not taken them yet.
    bool isPassPending();
    // Completed vsync passes (flips), for diagnostics and tests.
    unsigned getFlipCount() const { return m_flipCount.load(); }
    IMXC2dCursor* getCursor() const { return m_cursor.get(); }
    // The CPU address of page i, null when not mapped.
    GfRgb* getPageAddress(int page) const;
    int getLineLength() const { return m_lineLength; }

private:
    void setUpDevice();
    bool setUpMemory();
    void setUpGeometry();
    void setUpSurfaces();
    void startVsyncThread();
    void stopVsyncThread();
    // A mapping of the device memory, or null when it does not fit or fails.
    void* mapArea(std::size_t offset, std::size_t length, std::size_t mapLength);
    void blitPending(int page, const C2dRect& src, const C2dRect& dst, bool cursor, const C2dRect& cursorSrc,
        const C2dRect& cursorDst);
    void releaseMemory();
    // Under the screen and the compose mutex, from the vsync thread: the
    // device hears of a finished pass once nothing waits for a flip.
    void noteRestLocked();
    // takeFrameBufferMutex held for a scope.
    KvMutexLocker lockScreen(int timeoutMs);
    // The compose mutex held for a scope, reported at the caller's site.
    KvMutexLocker lockPending(const char* description, std::source_location where = std::source_location::current());

    std::unique_ptr<FbDevice> m_device;
    fb_var_screeninfo m_varInfo {};
    fb_fix_screeninfo m_fixInfo {};
    std::size_t m_pageMemoryLength = 0;
    std::size_t m_pageMemoryMapLength = 0;
    std::size_t m_offscreenLength = 0;
    std::size_t m_offscreenMapLength = 0;
    std::size_t m_cursorMapLength = 0;
    int m_deviceWidth = 0;
    int m_deviceHeight = 0;
    int m_lineLength = 0;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_offscreenWidth = 0;
    int m_offscreenHeight = 0;
    int m_offscreenStride = 0;
    unsigned char* m_pageMemory = nullptr;
    unsigned char* m_offscreenMemory[2] = { nullptr, nullptr };
    unsigned char* m_cursorMemory = nullptr;
    std::atomic<bool> m_active { false };
    C2dSurfaceDef m_offscreenDef[2] {};
    C2dSurfaceDef m_cursorDef {};
    C2dSurfaceDef m_pageDef[c_pages] {};
    void* m_pageSurface[c_pages] = { nullptr, nullptr, nullptr };
    C2dRect m_fullScreen { 0, 0, 0, 0 };
    std::unique_ptr<IMXC2dCursor> m_cursor;
    int m_rotation = 0;
    std::atomic<int> m_displayedPage { 0 };
    int m_extraLines = 0;
    std::atomic<int> m_vsyncState { Stopped };
    KvTid m_vsyncTid = KV_NO_THREAD;
    KvMutexPtr m_composeMutex;
    KvSemPtr m_vsyncSem;
    C2dRect m_pendingSrc {};
    C2dRect m_pendingDst {};
    C2dRect m_pendingCursorSrc {};
    C2dRect m_pendingCursorDst {};
    bool m_cursorPending = false;
    bool m_passPending = false;
    // Under the compose mutex: the drawing thread has nothing to paint, the
    // effects it counted then, and whether the device has yet to hear of it
    // (a pan or a changed count since it last did).
    bool m_drawIdle = false;
    int m_idleEffects = 0;
    bool m_restUntold = false;
    std::atomic<bool> m_offsetMoved { false };
    int m_alignedHeight = 0;
    KvMutexPtr m_frameBufferMutex;
    std::unique_ptr<GfPainter> m_painter;
    std::atomic<C2dBuffer*> m_drawBuffer { nullptr };
    std::atomic<C2dBuffer*> m_composeBuffer { nullptr };
    unsigned char* m_pageAddress[c_pages] = { nullptr, nullptr, nullptr };
    OpenGLControlThread* m_openGL = nullptr;
    C2dBuffer* m_textures[c_textures] = { nullptr, nullptr, nullptr, nullptr };
    std::atomic<unsigned> m_flipCount { 0 };
};
