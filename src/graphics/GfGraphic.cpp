/*
 * Collects the screen rectangles that need painting and paints them one at a time, normally on a
 * drawing thread of its own. Callers queue a rectangle and give the wake semaphore; a pass pops
 * each one, lets the page view draw it into the screen buffer and has the frame buffer copy it to
 * the glass. The data mutex guards the queue and the media refresh flags, the paint mutex the
 * painting of a rectangle. Where both are held, the paint mutex is taken first. Until init has set
 * a screen, rectangles are dropped.
 */
#include "graphics/GfGraphic.h"

#include "base/Logger.h"
#include "base/ThreadInfo.h"
#include "graphics/GfBuffer.h"
#include "graphics/GfDrawView.h"
#include "graphics/GfFrameBuffer.h"
#include "graphics/GfPainter.h"
#include "graphics/GraphicPanelInterface.h"
#include "graphics/GraphicUpdateInterface.h"
#include "kv/KvMutex.h"
#include "kv/KvSem.h"
#include "kv/kvTimeScale.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

#include <unistd.h>

namespace {

// Corners are inclusive, so a right edge of -1 beside a left edge of 0 covers no pixel.
constexpr GfRect c_noRect { 0, 0, -1, -1 };
// 20 polls of 50 ms let stopThread wait about one second, before kvScaledMs scales it.
constexpr long c_stopPollMs = 50;
constexpr int c_stopPolls = 20;

} // namespace

GfGraphic* GfGraphic::getInstance()
{
    // Never destroyed: threads of the program may invalidate until the end.
    static GfGraphic* instance = new GfGraphic;
    return instance;
}

GfGraphic::GfGraphic()
    : m_dataMutex(makeKvMutex())
    , m_paintMutex(makeKvMutex())
    , m_wakeSem(makeKvSem(0))
{
}

GfGraphic::~GfGraphic()
{
    stopThread();
}

void GfGraphic::takeMutexData()
{
    kvMutexLock(m_dataMutex.get(), -1, "src/graphics/GfGraphic", 186, "void GfGraphic::takeMutexData()", "");
}

void GfGraphic::giveMutexData()
{
    kvMutexUnlock(m_dataMutex.get());
}

void GfGraphic::takePaintMutex(const char* file, int line, const char* function)
{
    kvMutexLock(m_paintMutex.get(), -1, file, line, function, "");
}

void GfGraphic::givePaintMutex()
{
    kvMutexUnlock(m_paintMutex.get());
}

int GfGraphic::paintMutexWaiters()
{
    return kvMutexWaiterCount(m_paintMutex.get());
}

void GfGraphic::init(bool)
{
    // The platform deletes the previous frame buffer while it makes the new
    // one, so no pass may be under way meanwhile: the thread stops first and
    // starts again below (a resize would otherwise leave the screen dead).
    stopThread();
    KvMutexLocker paint(m_paintMutex.get(), "src/graphics/GfGraphic", 127, "void GfGraphic::init(bool)");
    {
        DataLock data(*this);
        m_invalid.clear();
    }
    // Cleared before the platform is asked for a new frame buffer, so that if none comes back the
    // passes find null and skip the painting instead of using the deleted one.
    m_painter = nullptr;
    m_screenBuffer = nullptr;
    m_frameBuffer = nullptr;

    PHAL* phal = PHALKeeper::getInstance()->phal();
    GfFrameBuffer* frameBuffer = phal != nullptr ? GfFrameBuffer::of(phal->resizeFrameBuffer()) : nullptr;
    if (frameBuffer != nullptr) {
        m_width = frameBuffer->getWidth();
        m_height = frameBuffer->getHeight();
        if (m_cursorShown)
            frameBuffer->showCursor();
        {
            DataLock data(*this);
            // Inclusive corners again: 800 x 480 gives 0, 0, 799, 479. AddInvalid clips against
            // this rectangle under the data lock, hence the lock here.
            m_screen = { 0, 0, m_width - 1, m_height - 1 };
        }
        m_screenBuffer = frameBuffer->getBuffer();
        m_painter = frameBuffer->getPainter();
        m_frameBuffer = frameBuffer;
    }
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Info,
        "GfGraphic::init Graphic resolution %d x %d (frame buffer resolution = %d x %d)", m_width.load(),
        m_height.load(), frameBuffer ? frameBuffer->getWidth() : 0, frameBuffer ? frameBuffer->getHeight() : 0);

    if (m_threadState != Running) {
        // Each thread is started with its own generation number. A thread that outlasted the wait
        // in stopThread sees that the number has moved on and leaves its loop, even though the
        // state says Running again.
        const unsigned generation = ++m_generation;
        // Must be cleared before the thread starts, or its first update would return without
        // painting.
        m_stopping = false;
        m_threadState = Running;
        KvTid tid = ThreadInfo::instance()->spawnThread(
            "GraphicDraw", LogCat::Phal, &GfGraphic::StartGfGraphicThread, reinterpret_cast<KvArg>(this), generation);
        if (tid == KV_NO_THREAD) {
            // Any state but Running lets the next init try to start the thread again.
            m_threadState = Ended;
            Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error, "GfGraphic::init cannot start GraphicDraw");
        } else {
            m_threadId = tid;
        }
    }
}

void GfGraphic::detachFrameBuffer(GfFrameBuffer* frameBuffer)
{
    KvMutexLocker paint(m_paintMutex.get());
    // A frame buffer that has already been replaced must not clear the pointers to its successor.
    if (m_frameBuffer != frameBuffer)
        return;
    m_frameBuffer = nullptr;
    m_painter = nullptr;
    m_screenBuffer = nullptr;
}

void GfGraphic::AddInvalid(const GfRect& rect, bool refreshMedia)
{
    DataLock data(*this);
    // Parts outside the screen are cut off here, so the copy to the glass gets a rectangle that
    // lies within the screen; one wholly outside is dropped, along with its media refresh.
    const GfRect clipped = rect.intersected(m_screen);
    if (clipped.isEmpty())
        return;
    m_invalid.add(clipped);
    if (refreshMedia) {
        m_mediaRefresh = true;
        m_mediaRefreshForce = true;
    }
    const std::size_t count = m_invalid.size();
    // Given back early because SetAllInvalid takes the data lock itself.
    data.release();

    // Too many pieces are replaced by the one rectangle of the whole screen, which covers them all
    // and keeps the list short.
    if (count > c_maxInvalid) {
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag, "GfGraphic::AddInvalid Overflow SetAllInvalid");
        SetAllInvalid();
    }
    kvSemGive(m_wakeSem.get());
}

void GfGraphic::SetAllInvalid()
{
    DataLock data(*this);
    m_invalid.clear();
    // Before init there is no screen, and nothing to paint.
    if (!m_screen.isEmpty())
        m_invalid.push(m_screen);
    data.release();
    kvSemGive(m_wakeSem.get());
}

int GfGraphic::getInvalidCount()
{
    DataLock data(*this);
    return static_cast<int>(m_invalid.size());
}

GfInvalidList GfGraphic::invalidRects()
{
    DataLock data(*this);
    return m_invalid;
}

void GfGraphic::requestMediaRefresh()
{
    DataLock data(*this);
    m_mediaRefresh = true;
    m_mediaRefreshForce = true;
    data.release();
    kvSemGive(m_wakeSem.get());
}

void GfGraphic::setPageView(GfDrawView* view)
{
    m_pageView = view;
    SetAllInvalid();
}

void GfGraphic::enableUpdate()
{
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag, "GfGraphic::enableUpdate");
    m_updateEnabled = true;
    SetAllInvalid();
    kvSemGive(m_wakeSem.get());
}

void GfGraphic::disableUpdate()
{
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag, "GfGraphic::disableUpdate");
    m_updateEnabled = false;
    // Under the paint mutex, so that a rectangle being painted is finished
    // before the screen is blanked and cannot land on top of the blank.
    KvMutexLocker paint(m_paintMutex.get());
    GfBuffer* buffer = m_screenBuffer;
    GfFrameBuffer* frameBuffer = m_frameBuffer;
    GfRect screen { 0, 0, m_width - 1, m_height - 1 };
    if (buffer != nullptr) {
        buffer->fill(0);
        if (frameBuffer != nullptr)
            frameBuffer->copyToScreen(screen, buffer);
    }
    // The observer is told of the blanked screen as of any painted rectangle, followed by the end
    // of the pass.
    if (GraphicUpdateInterface* observer = m_observer) {
        observer->addInvalid(screen);
        observer->updateDone();
    }
    // Nothing more is painted until updates come back.
    if (frameBuffer != nullptr)
        frameBuffer->drawPassEnded(m_effects.load());
}

void GfGraphic::holdUpdate()
{
    // Unlike disableUpdate, this leaves the picture on the glass. Rectangles keep queueing
    // meanwhile, which is why releaseUpdate only has to wake the thread and need not invalidate
    // the whole screen.
    m_updateEnabled = false;
}

void GfGraphic::releaseUpdate()
{
    m_updateEnabled = true;
    kvSemGive(m_wakeSem.get());
}

void GfGraphic::showCursor()
{
    GfFrameBuffer* frameBuffer = m_frameBuffer;
    if (frameBuffer == nullptr || m_cursorShown)
        return;
    // The flag first: the frame buffer invalidates the cursor's place, and
    // the pass that paints it must already see the cursor as shown.
    m_cursorShown = true;
    frameBuffer->showCursor();
}

void GfGraphic::hideCursor()
{
    GfFrameBuffer* frameBuffer = m_frameBuffer;
    if (frameBuffer == nullptr || !m_cursorShown)
        return;
    m_cursorShown = false;
    frameBuffer->hideCursor();
}

void GfGraphic::enableCursor(bool enable)
{
    if (GfFrameBuffer* frameBuffer = m_frameBuffer)
        frameBuffer->enableCursor(enable);
}

GfBuffer* GfGraphic::getScreenBuffer()
{
    GfFrameBuffer* frameBuffer = m_frameBuffer;
    return frameBuffer != nullptr ? frameBuffer->getBuffer() : nullptr;
}

bool GfGraphic::popInvalid()
{
    DataLock data(*this);
    // Writes m_current, which the rest of the pass uses as its clip and copy area; update
    // therefore calls this with the paint mutex held.
    return m_invalid.pop(m_current);
}

void GfGraphic::update()
{
    for (;;) {
        // What is left is painted by the next thread, if one starts.
        if (m_stopping)
            return;
        // With updates off the queue is left as it is, but the pass still ends properly, so a
        // pending media refresh is carried out.
        if (getInvalidCount() == 0 || !m_updateEnabled) {
            endPass();
            return;
        }
        // Taken anew for each rectangle, so that init, disableUpdate or another painter can get in
        // between two of them.
        KvMutexLocker paint(m_paintMutex.get(), "src/graphics/GfGraphic", 441, "void GfGraphic::update()");
        // Another painter (the platform's monitor) may have taken the last
        // rectangle meanwhile.
        if (!popInvalid())
            continue;
        GfPainter* painter = m_painter;
        GfBuffer* buffer = m_screenBuffer;
        if (painter != nullptr && buffer != nullptr) {
            painter->setClip(m_current);
            if (GfDrawView* view = m_pageView) {
                // The buffer mutex covers the drawing only and is given back before the copy to
                // the glass.
                KvHeld<&GfBuffer::takeBufferMutex, &GfBuffer::giveBufferMutex> pixels(*buffer);
                view->draw(painter);
            }
            if (GfFrameBuffer* frameBuffer = m_frameBuffer)
                frameBuffer->copyToScreen(m_current, buffer);
            if (GraphicUpdateInterface* observer = m_observer)
                observer->addInvalid(m_current);
            ++m_painted;
        }
        m_current = c_noRect;
    }
}

void GfGraphic::endPass()
{
    m_idle = true;
    // The flags are read and cleared in one step, and the panel is called after the lock is given
    // back. A request made during those calls sets the flags again and is served by the next pass,
    // and the panel may itself invalidate without meeting a held data lock.
    DataLock data(*this);
    const bool refresh = m_mediaRefresh;
    const bool force = m_mediaRefreshForce;
    m_mediaRefresh = false;
    m_mediaRefreshForce = false;
    data.release();
    if (refresh) {
        if (GraphicPanelInterface* panel = m_panel) {
            panel->updateVideoWindows(force);
            panel->updateMediaFills(force);
        }
    }
    KvMutexLocker paint(m_paintMutex.get());
    if (GraphicUpdateInterface* observer = m_observer)
        observer->updateDone();
    // A rectangle queued meanwhile (by the media refresh above, say) is for
    // the next pass, which tells the frame buffer in its turn.
    GfFrameBuffer* frameBuffer = m_frameBuffer;
    if (frameBuffer != nullptr && (getInvalidCount() == 0 || !m_updateEnabled))
        frameBuffer->drawPassEnded(m_effects.load());
}

void GfGraphic::effectBegan()
{
    ++m_effects;
}

void GfGraphic::effectEnded()
{
    // An end without a beginning would make the count negative; it is put back to 0 so that later
    // effects are counted rightly.
    if (--m_effects < 0) {
        m_effects = 0;
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error, "GfGraphic::effectEnded without an effect");
    }
    // The wake-up brings another pass, whose end tells the frame buffer the new number of running
    // effects.
    kvSemGive(m_wakeSem.get());
}

void GfGraphic::setUpdateObserver(GraphicUpdateInterface* observer)
{
    // The observer is called under the paint mutex too, so once this returns no call to the
    // previous one is still under way.
    KvMutexLocker paint(m_paintMutex.get());
    m_observer = observer;
}

bool GfGraphic::updateOnce()
{
    update();
    return m_idle;
}

int GfGraphic::StartGfGraphicThread(
    KvArg self, KvArg generation, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg)
{
    reinterpret_cast<GfGraphic*>(self)->run(static_cast<unsigned>(generation));
    return 1;
}

void GfGraphic::run(unsigned generation)
{
    auto current = [&] { return m_generation == generation; };
    if (GfFrameBuffer* frameBuffer = m_frameBuffer)
        frameBuffer->drawThreadStarted();
    // Painting comes before waiting, so rectangles queued before the thread started are not left
    // until the next wake-up. The wait has no time limit; whoever changes the state must also give
    // the semaphore.
    while (m_threadState == Running && current()) {
        update();
        kvSemTake(m_wakeSem.get(), -1);
    }
    if (!current()) {
        // The wake-up that ended this thread may have been meant for its heir.
        kvSemGive(m_wakeSem.get());
        return;
    }
    if (GfFrameBuffer* frameBuffer = m_frameBuffer)
        frameBuffer->drawThreadStopped();
    // Passes of other painters (the caller's own updateOnce) draw again.
    m_stopping = false;
    // Set last, since stopThread waits for this value: clearing m_stopping after it could wipe out
    // the request of a later stop.
    m_threadState = Ended;
}

void GfGraphic::stopThread()
{
    int expected = Running;
    // The exchange lets a single caller make the stop request; with no thread started, or one
    // already stopping or ended, there is nothing to do.
    if (m_threadId == 0 || !m_threadState.compare_exchange_strong(expected, StopRequested))
        return;
    m_stopping = true;
    kvSemGive(m_wakeSem.get());
    // The thread finishes the rectangle it is painting first, which needs the paint mutex, so a
    // caller holding that mutex would wait in vain. After the last poll this returns even if the
    // thread has not ended; init then relies on the generation number to retire it.
    for (int i = 0; i < c_stopPolls && m_threadState != Ended; ++i)
        ::usleep(static_cast<useconds_t>(kvScaledMs(c_stopPollMs) * 1000));
}
