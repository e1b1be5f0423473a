// The repaint engine of the panel and the only code that paints the screen.
//
// Any thread that changes what should be on screen reports the changed
// rectangle with AddInvalid: it is clipped to the screen, merged with the
// rectangles already waiting (GfInvalidList) and the thread "GraphicDraw" is
// woken. A pass takes the waiting rectangles one at a time: it sets the
// painter's clip to the rectangle, lets the page view draw into the frame
// buffer's drawing buffer and hands the rectangle to the frame buffer
// (copyToScreen), which puts it on the glass at its next page flip. A
// web-control observer, when set, is told each painted rectangle and the end
// of each pass. More than 50 waiting rectangles become one full-screen redraw.
//
// Locks, in order: the paint mutex (held while one rectangle is painted and
// copied; lent to the panel object model while it changes the view tree),
// then the data mutex (the queue and the media-refresh flags; AddInvalid takes
// only this one, so views may invalidate while they draw), then the screen
// buffer's buffer mutex, then the frame buffer's own locks in copyToScreen.
// Nothing is called out (panel, observer) while the data mutex is held.
//
// A stop of the drawing thread ends a pass under way at its next item: the
// pass stops between rectangles, and the views ask isStopping between the
// items they draw, so that a page of thousands of popups does not hold the
// paint mutex long after the program was asked to end. What is left stays
// queued.
//
// Effects that move the screen by steps (a popup's slide, fade or drag) are
// counted here while they run; each pass that leaves nothing to paint tells
// the frame buffer so with that count (it adds a page transition of its
// own), which is how a picture taker knows the screen is at rest.
#pragma once

#include "graphics/GfInvalidList.h"
#include "graphics/GfRect.h"
#include "kv/KvHeld.h"
#include "kv/KvLockPtr.h"
#include "kv/kvThread.h"

#include <atomic>
#include <cstdint>

struct KvMutex;
struct KvSem;
class GfBuffer;
class GfFrameBuffer;
class GfPainter;
class GraphicPanelInterface;
class GraphicUpdateInterface;
class GfDrawView;

class GfGraphic {
public:
    enum ThreadState : int { Running = 0, StopRequested = 1, Ended = 2 };
    // More queued rectangles than this turn into one full-screen rectangle.
    static constexpr std::size_t c_maxInvalid = 50;

    static GfGraphic* getInstance();
    virtual ~GfGraphic();
    GfGraphic(const GfGraphic&) = delete;
    GfGraphic& operator=(const GfGraphic&) = delete;

    // Binds the engine to a new frame buffer from the platform and starts the
    // drawing thread when it is not running. The argument is not used.
    void init(bool unused = false);

    void AddInvalid(const GfRect& rect, bool refreshMedia = false);
    void SetAllInvalid();
    int getInvalidCount();
    void requestMediaRefresh();
    // Not owned; the view tree each pass draws.
    void setPageView(GfDrawView* view);
    void enableUpdate();
    void disableUpdate();
    void holdUpdate();
    void releaseUpdate();
    void showCursor();
    void hideCursor();
    void enableCursor(bool enable);
    bool isCursorShown() const { return m_cursorShown.load(); }
    bool isUpdateEnabled() const { return m_updateEnabled.load(); }

    GfBuffer* getScreenBuffer();
    GfBuffer* getCaptureBuffer() { return getScreenBuffer(); }
    GfFrameBuffer* getFrameBuffer() const { return m_frameBuffer.load(); }
    // Not owned. Waits for a pass that is telling the old observer, so that
    // once it returns the old one is told nothing more.
    void setUpdateObserver(GraphicUpdateInterface* observer);
    // Not owned; null for none. Set once while the panel starts; it must live
    // as long as passes run.
    void setPanel(GraphicPanelInterface* panel) { m_panel.store(panel); }
    int getWidth() const { return m_width.load(); }
    int getHeight() const { return m_height.load(); }

    void takePaintMutex(const char* file, int line, const char* function);
    void givePaintMutex();
    // The threads waiting for the paint mutex now (diagnostics).
    int paintMutexWaiters();
    void takeMutexData();
    void giveMutexData();
    // The data lock (invalid list, screen, media refresh) for one scope.
    using DataLock = KvHeld<&GfGraphic::takeMutexData, &GfGraphic::giveMutexData>;

    // Told by a frame buffer that is going away: the engine forgets it, its
    // painter and its buffer when it is the current one.
    void detachFrameBuffer(GfFrameBuffer* frameBuffer);

    // An effect of steps has begun or ended. An end comes after the
    // invalidation of the effect's last picture, and wakes the drawing
    // thread so that the pass after it reports the effect gone.
    void effectBegan();
    void effectEnded();
    int effectsRunning() const { return m_effects.load(); }

    // One pass on the calling thread; the idle flag.
    bool updateOnce();
    // Asks "GraphicDraw" to end and waits up to about a second; returns at
    // once when it is not running.
    void stopThread();
    bool isThreadRunning() const { return m_threadState.load() == Running && m_threadId != 0; }
    // From a stop until the drawing thread has ended: a pass draws nothing
    // more.
    bool isStopping() const { return m_stopping.load(); }

    // The rectangles painted since the start (diagnostics and tests).
    uint64_t paintedCount() const { return m_painted.load(); }
    // A copy of the queue, for diagnostics and tests.
    GfInvalidList invalidRects();

    static int StartGfGraphicThread(
        KvArg self, KvArg generation, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg);

protected:
    GfGraphic();

private:
    void update();
    void run(unsigned generation);
    bool popInvalid();
    void endPass();

    std::atomic<int> m_threadState { Ended };
    KvTid m_threadId = 0;
    // Each start of "GraphicDraw" is a new generation: a thread that outlived
    // the stop's wait ends when it notices, and leaves the state to its heir.
    std::atomic<unsigned> m_generation { 0 };
    std::atomic<bool> m_stopping { false };
    std::atomic<uint64_t> m_painted { 0 };
    KvMutexPtr m_dataMutex;
    KvMutexPtr m_paintMutex;
    KvSemPtr m_wakeSem;
    bool m_mediaRefresh = false;
    bool m_mediaRefreshForce = false;
    std::atomic<int> m_width { 0 };
    std::atomic<int> m_height { 0 };
    GfInvalidList m_invalid;
    GfRect m_screen { 0, 0, -1, -1 };
    GfRect m_current { 0, 0, -1, -1 };
    std::atomic<bool> m_cursorShown { false };
    std::atomic<bool> m_updateEnabled { true };
    std::atomic<bool> m_idle { false };
    std::atomic<int> m_effects { 0 };
    std::atomic<GfDrawView*> m_pageView { nullptr };
    std::atomic<GfFrameBuffer*> m_frameBuffer { nullptr };
    std::atomic<GfPainter*> m_painter { nullptr };
    std::atomic<GfBuffer*> m_screenBuffer { nullptr };
    std::atomic<GraphicUpdateInterface*> m_observer { nullptr };
    std::atomic<GraphicPanelInterface*> m_panel { nullptr };
};
