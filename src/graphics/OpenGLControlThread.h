// The page-transition thread. When the panel flips to a page with a named
// effect, the picture of the old page and that of the new page are animated
// into each other by OpenGL ES 2 for 0.3 to 3 seconds, straight onto the
// display.
//
// startAnimation (the panel, holding the drawing lock) posts a start message
// and waits until "openGLThread" has taken the frame-buffer mutex and copied
// the old page out of the drawing buffer into texture 0. The drawing thread
// then paints the new page as usual; the frame buffer, seeing isAnimating,
// forwards each painted rectangle here (message 4), and it goes into texture
// 1. The clock of the effect starts with the first such rectangle. A frame
// timer (id 44) posts ticks; each tick draws one frame of the effect routine
// (a tfx_ member, OpenGLControlThreadEffects.cpp, ...Meshes.cpp, ...Curl.cpp)
// and hands it to the frame buffer. After the last frame the thread gives the
// frame-buffer mutex back (with the resync flag: the display's page was
// moved) and asks for a full-screen redraw.
//
// On this host the GL is Mesa's (llvmpipe) on a surfaceless display with a
// pbuffer: the page textures live in memory of this object that the frame
// buffer blits into and that is uploaded with glTexSubImage2D, and each
// frame is read back and shown with GfFrameBuffer::presentTransitionFrame.
// Without a usable context every start is refused at once (logged) and the
// flip happens without a transition.
//
// The GL (its library, context, textures and shaders: tens of megabytes and
// tens of milliseconds) is made ready once the start-up has had its time
// (message 2048, c_prepareDelayMs after the thread starts) or by the first
// transition that needs it, whichever comes first: the first page never
// waits for it.
//
// Messages (OpenGLMsg codes): 1 frame tick, 2 quit, 4 rectangle of the new
// page (none or 8 bytes: left, top, height, width as uint16), 16 queued start
// (256 bytes: direction int32, duration int32, flag uint8, name from byte 9),
// 32 start (272 bytes: target uint32, direction int32, duration int32, flag
// uint8, name from byte 13, posting time int64 at byte 264), 128 touch
// (type uint32, x int32, y int32), 1024 end, 2048 make the GL ready. At most 15 wait; ticks,
// rectangles and moves beyond that are dropped, but starts, ends, quits and
// releases always queue, so that the frame-buffer mutex is always given back
// and startAnimation never waits for a start that was thrown away.
//
// Threads: the panel calls startAnimation and sendMouseEvent, the drawing
// thread isAnimating and addMsg, the timer thread timerDone; all GL runs on
// "openGLThread". The queue is the only lock; state and effect id are atomic.
#pragma once

#include "base/GfString.h"
#include "base/NamedThread.h"
#include "base/TimerInterface.h"
#include "graphics/GlMatrix.h"
#include "kv/KvLockPtr.h"
#include "kv/KvMsgQueue.h"
#include "kv/kvThread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class GfFrameBuffer;
class GlContext;
class GlShaderProgram;
class OpenGLMsg;
struct KvSem;

class OpenGLControlThread : public TimerInterface {
public:
    // More waiting messages than this and a droppable one is deleted.
    static constexpr std::size_t c_maxWaiting = 14;
    // More waiting than this and a tick draws nothing.
    static constexpr std::size_t c_maxWaitingForFrame = 4;
    static constexpr int c_frameTimerId = 44;
    static constexpr int c_prepareTimerId = 45;
    static constexpr int c_prepareDelayMs = 3000;
    static constexpr std::size_t c_nameLength = 63;
    static constexpr std::size_t c_startPayload = 272;
    static constexpr std::size_t c_queuePayload = 256;
    static constexpr std::size_t c_payloadName = 244;
    // A begun transition that gets no new page within this hands the
    // screen back instead of holding it for ever.
    static constexpr int64_t c_newPageWaitMs = 3000;
    // startAnimation gives up waiting for the thread after this.
    static constexpr int c_startWaitMs = 5000;

    enum State : int { Idle = 0, Begun = 1, Running = 2, Finished = 3 };
    enum Effect : int {
        Fade = 0,
        Wipe = 1,
        ZoomIn = 2,
        ZoomOut = 3,
        Slide = 4,
        SlideBounce = 5,
        PageCurl = 6,
        CurlDragged = 7,
        CurlReleased = 8,
        Squish = 9,
        Slats = 10,
        FlipCard = 11,
        CenterDoorFade = 12,
        DoorFade = 13,
        TumbleIn = 14,
        BlackGlass = 15,
        Implode = 16,
        Explode = 17,
        SpinIn = 18,
        SpinOut = 19,
        Waves = 20,
    };

    struct Options {
        // The platform's supportsOpenGL; outside 1..45 it becomes 40.
        int framesPerSecond = 0;
        // False: no frame timer, the owner calls tick (tests on their clock).
        bool frameTimer = true;
        // Milliseconds; kvCurrentTimeGet when empty.
        std::function<int64_t()> clock;
        // The frame buffer; the platform's getOpenGLFrameBuffer when empty.
        std::function<GfFrameBuffer*()> frameBuffer;
        TimerManager& timers = programTimers();
        // How long startAnimation waits for the thread's answer.
        int startWaitMs = c_startWaitMs;
    };

    // The program's instance, made on first use with the platform's rate.
    static OpenGLControlThread* getInstance();
    explicit OpenGLControlThread(Options options);
    // Posts quit and stops the timer; the thread ends on its own. Tests that
    // own an instance call stop and join first.
    ~OpenGLControlThread() override;
    OpenGLControlThread(const OpenGLControlThread&) = delete;
    OpenGLControlThread& operator=(const OpenGLControlThread&) = delete;

    // Once, by the frame buffer after it has mapped the screen: geometry,
    // projection, the queue's thread.
    void init(uint16_t width, uint16_t height, uint16_t stride, int rotation, int extraLines);
    // Duration in tenths of a second. Returns once the old page is held (or
    // the start was refused); at once for an empty name.
    void startAnimation(
        const void* target, const GfString& name, uint32_t direction, uint32_t duration, bool flag = false);
    void queueAnimation(const GfString& name, uint32_t direction, uint32_t duration, bool flag = false);
    // Touch press 0x40, release 0x80, move 0x100 in screen pixels; used only
    // while a page curl can be dragged.
    void sendMouseEvent(uint32_t type, int x, int y);
    bool isAnimating() const { return m_state.load() != Idle; }
    // Takes ownership.
    void addMsg(OpenGLMsg* msg);
    void stop();
    // After stop: waits up to ms for the thread to leave its loop, then for
    // its end; true when it has ended.
    bool join(int ms);

    void timerDone(int id) override;
    // What the frame timer does on each expiry, for owners without one.
    void tick();

    // The effect of a name (lower-cased, cut to 63 characters; unknown: fade).
    static int effectOf(const GfString& name);
    // Tenths of a second as a transition takes them (0: 15, 1-2: 3, >30: 30).
    static uint32_t clampDuration(uint32_t tenths);
    static uint32_t framePeriodOf(int framesPerSecond);

    int getState() const { return m_state.load(); }
    int getEffect() const { return m_effect.load(); }
    int getDirection() const { return m_direction; }
    int64_t getDurationMs() const { return m_durationMs; }
    // Known once the thread has set up its context; false before.
    bool isGlUsable() const { return m_glUsable.load(); }
    bool isThreadRunning() const { return m_threadRunning.load(); }
    uint64_t getFrameCount() const { return m_frames.load(); }
    uint64_t getDroppedTicks() const { return m_droppedTicks.load(); }
    // Callers of startAnimation now waiting for their begin.
    int getWaitingStarts() const { return kvSemWaiterCount(m_startSem.get()); }
    uint16_t getWidth() const { return m_screenWidth; }
    uint16_t getHeight() const { return m_screenHeight; }
    uint16_t getStride() const { return static_cast<uint16_t>(m_textureWidth * 4); }
    int getRotation() const { return m_rotation; }
    // The id under which init registered "pageflip.wav" of the system
    // sounds with the sound manager; 0 when there was none.
    int getPageFlipSound() const { return m_pageFlipSound; }
    std::size_t waitingCount() { return m_queue.size(); }

    // For tests of the frame buffer that read the queue themselves: init
    // then spawns no thread, and setAnimating stands for the transition.
    static void setSpawnThread(bool spawn);
    OpenGLMsg* getMsg(int ms);
    void setAnimating(bool animating) { m_state.store(animating ? Begun : Idle); }
    void clearMsgs() { m_queue.clear(); }

private:
    using EffectRoutine = void (OpenGLControlThread::*)(float);

    GfFrameBuffer* frameBuffer();
    int64_t now() const;
    int run();
    void handle(OpenGLMsg* msg);
    // The GL context, textures and shaders, made on first need.
    void prepareGl();
    void InitializeEgl();
    void CreateTransitionTextures();
    void createShaderPrograms();
    void attachTextures(GfFrameBuffer* fb);
    void tearDown();
    // answer: a startAnimation waits for this begin (a queued one has no
    // caller waiting, and a count left behind would let the next start return
    // before its old page is held).
    void beginAnimation(const char* name, int direction, uint32_t duration, bool answer);
    void updateTexture(int index, const uint16_t* rect);
    void makeMemory();
    void renderFrame();
    void endAnimation();
    void handleMouseEvent(const OpenGLMsg* msg);
    void selectEffect(int effect);

    // Drawing helpers of the effects (OpenGLControlThreadDraw.cpp).
    void setModelView(const GlMatrix& modelView);
    void bindPage(int page);
    void drawQuad(int page, const GlMatrix& modelView, float alpha);
    void drawArrays(int page, const GlMatrix& modelView, unsigned mode, int count, int dimensions,
        const float* positions, const float* texCoords, const float* colours, float alpha);
    void drawElements(int page, const GlMatrix& modelView, int count, const uint8_t* indices, const float* positions,
        const float* texCoords, float alpha);

    // Whole pages.
    void tfx_fade(float t);
    void tfx_zoomIn(float t);
    void tfx_zoomOut(float t);
    void tfx_implode(float t);
    void tfx_explode(float t);
    void tfx_spinIn(float t);
    void tfx_spinOut(float t);
    void tfx_slide(float t);
    void tfx_slideBounce(float t);
    void tfx_flipCard(float t);
    void tfx_centerDoorFade(float t);
    void tfx_doorFade(float t);
    void tfx_tumbleIn(float t);
    void tfx_blackGlass(float t);
    void slideBy(float s);
    // Meshes.
    void tfx_wipe(float t);
    void tfx_waves(float t);
    void tfx_squish(float t);
    void tfx_slats(float t);
    void tfx_pageCurl(float t);

    Options m_options;
    // The program's instance asks the platform again once it is kept.
    bool m_rateFromPlatform = false;
    KvTid m_threadId = KV_NO_THREAD;
    std::atomic<bool> m_threadRunning { false };
    std::atomic<bool> m_threadJoined { false };
    std::atomic<bool> m_quit { false };
    EffectRoutine m_routine = nullptr;
    std::unique_ptr<GlContext> m_context;
    std::atomic<bool> m_glUsable { false };
    uint16_t m_extraLines = 0;
    int m_pageFlipSound = 0;
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    uint16_t m_screenWidth = 0;
    uint16_t m_screenHeight = 0;
    unsigned m_pageTextures[2] = { 0, 0 };
    unsigned m_rampTextures[2] = { 0, 0 };
    // The memory behind the page textures, as the frame buffer's blitter
    // writes it (an EGL image on the panel).
    std::vector<uint32_t> m_pageMemory[2];
    std::vector<uint32_t> m_frame;
    bool m_memoryMade = false;
    // The frame buffer that knows the textures' memory; only on the thread.
    GfFrameBuffer* m_texturesOwner = nullptr;
    std::unique_ptr<GlShaderProgram> m_programs[3];
    GlShaderProgram* m_program = nullptr;
    std::atomic<int> m_state { Idle };
    // Only on "openGLThread": the frame-buffer mutex is ours.
    bool m_holdingFrameBuffer = false;
    std::atomic<int> m_effect { Fade };
    int m_direction = 0;
    int m_curlX = 0;
    int m_curlY = 0;
    float m_curlLast[2] = { 0, 0 };
    bool m_curlReleaseFirstFrame = true;
    int m_rotation = 0;
    uint32_t m_framePeriod = 25;
    int64_t m_startTime = 0;
    int64_t m_beginTime = 0;
    int64_t m_durationMs = 0;
    KvMsgQueue m_queue;
    float m_uMax = 1.0f;
    KvSemPtr m_startSem;
    // Answers still to come for starts whose callers gave up waiting: they
    // arrive first, in order, and belong to no later start.
    std::atomic<int> m_lateAnswers { 0 };
    GlMatrix m_projection {};
    float m_quadTexCoords[8] = { 0, 1, 1, 1, 1, 0, 0, 0 };
    std::atomic<uint64_t> m_frames { 0 };
    std::atomic<uint64_t> m_droppedTicks { 0 };
    // Last, so that it goes first: it joins before what the thread uses goes.
    NamedThread m_thread;
    static std::atomic<bool> s_spawnThread;
    // The thread that ends at process exit before the GL library's clean-up.
    static std::atomic<OpenGLControlThread*> s_atExit;
    static constexpr int c_exitJoinMs = 5000;
    void endBeforeGlAtExit();
};
