/*
 * Checks how a graphic object turns invalid rectangles into painted and copied pixels on a drawing
 * thread. A typical test gives it a page view, waits for the thread to settle, and then reads back
 * the drawing buffer, whose pixels keep their alpha byte, and the screen, where that byte reads as
 * 0. The screen starts at 160 × 120 and rectangles include both corners, so all of it is { 0, 0,
 * 159, 119 }. Views, panels and observers made as locals are detached before they go out of scope,
 * since the graphic object holds pointers to them.
 */
#include "graphics/GraphicFixture.h"

#include "graphics/GfBuffer.h"
#include "graphics/GraphicPanelInterface.h"
#include "graphics/GraphicUpdateInterface.h"
#include "kv/kvTimeScale.h"
#include "support/GoldenImage.h"
#include "support/LineCollector.h"

#include <atomic>
#include <condition_variable>

namespace {

using namespace graphictest;

class GfGraphicDraw : public GraphicFixture { };

TEST_F(GfGraphicDraw, PaintsInvalidatedRectanglesAndCopiesThemToTheScreen)
{
    m_view.set({ { { 0, 0, 159, 119 }, 0xFF000080 }, { { 10, 20, 49, 59 }, 0xFFFF0000 } });
    m_graphic->setPageView(&m_view);
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen()->copies().back(), (GfRect { 0, 0, 159, 119 }));
    EXPECT_EQ(screen()->drawingPixel(10, 20), 0xFFFF0000u);
    // (49, 59) is the last pixel inside the red rectangle and (50, 59) the first one beyond it,
    // which pins down that right and bottom edges are inclusive.
    EXPECT_EQ(screen()->screenPixel(49, 59), 0x00FF0000u);
    EXPECT_EQ(screen()->screenPixel(50, 59), 0x00000080u);

    // Only the changed rectangle is drawn again.
    m_view.set({ { { 0, 0, 159, 119 }, 0xFF000080 }, { { 100, 100, 109, 109 }, 0xFF00FF00 } });
    // The new list has no red rectangle any more, so red surviving at (10, 20) can only mean that
    // the pass was limited to the invalid area.
    m_graphic->AddInvalid({ 100, 100, 109, 109 });
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen()->copies().back(), (GfRect { 100, 100, 109, 109 }));
    EXPECT_EQ(screen()->screenPixel(100, 100), 0x0000FF00u);
    EXPECT_EQ(screen()->screenPixel(10, 20), 0x00FF0000u); // still the old red: not repainted
}

TEST_F(GfGraphicDraw, SceneMatchesItsGoldenImage)
{
    // The rectangles overlap at x 40 to 71, y 30 to 47 and at x 100 to 119, y 70 to 89, so the
    // picture also depends on the order of painting.
    m_view.set({ { { 0, 0, 159, 119 }, 0xFF202830 }, { { 8, 8, 71, 47 }, 0xFFE04040 },
        { { 40, 30, 119, 89 }, 0xFF40C060 }, { { 100, 70, 151, 111 }, 0xFF3060E0 } });
    m_graphic->setPageView(&m_view);
    ASSERT_TRUE(settled());
    EXPECT_BUFFER_MATCHES("graphics/scene.png", screen()->drawing());
}

TEST_F(GfGraphicDraw, FiftyOneDistinctRectanglesBecomeOneFullScreen)
{
    Logger::Instance()->Enable("graphic");
    LineCollector lines;
    // With updates held, the queue keeps what is added and the exact counts below can be read.
    m_graphic->holdUpdate();
    // One-pixel rectangles on a grid, x from 0 to 135 in steps of 15 and y from 0 to 80 in steps
    // of 20: no two are equal or touch, so none can be merged.
    for (int i = 0; i < 50; ++i)
        m_graphic->AddInvalid({ (i % 10) * 15, (i / 10) * 20, (i % 10) * 15, (i / 10) * 20 });
    EXPECT_EQ(m_graphic->getInvalidCount(), 50);
    EXPECT_TRUE(lines.with("GfGraphic::AddInvalid Overflow SetAllInvalid").empty());
    // This pixel lies outside the grid, so it is a fifty-first distinct rectangle; the whole list
    // gives way to one full-screen entry.
    m_graphic->AddInvalid({ 155, 115, 155, 115 });
    ASSERT_EQ(m_graphic->getInvalidCount(), 1);
    EXPECT_EQ(m_graphic->invalidRects().rects().front(), (GfRect { 0, 0, 159, 119 }));
    EXPECT_EQ(lines.with("GfGraphic::AddInvalid Overflow SetAllInvalid").size(), 1u);
}

TEST_F(GfGraphicDraw, RectanglesOffTheScreenAreDroppedWithTheirMediaRequest)
{
    struct Panel : GraphicPanelInterface {
        void updateVideoWindows(bool) override { ++calls; }
        void updateMediaFills(bool) override { ++calls; }
        std::atomic<int> calls { 0 };
    } panel;
    m_graphic->setPanel(&panel);
    m_graphic->holdUpdate();
    // The first rectangle ends one column left of the screen, the second starts one row below it.
    // Both ask for a media update, which must vanish with them.
    m_graphic->AddInvalid({ -20, 0, -1, 50 }, true);
    m_graphic->AddInvalid({ 0, 120, 10, 130 }, true);
    EXPECT_EQ(m_graphic->getInvalidCount(), 0);
    // This one is partly visible and is clipped to the last column and row. It carries no media
    // request, so the pass it causes would expose one left over from the dropped rectangles.
    m_graphic->AddInvalid({ 150, 110, 200, 200 });
    EXPECT_EQ(m_graphic->invalidRects().rects().front(), (GfRect { 150, 110, 159, 119 }));
    m_graphic->releaseUpdate();
    ASSERT_TRUE(settled());
    m_graphic->setPanel(nullptr);
    EXPECT_EQ(panel.calls, 0);
}

TEST_F(GfGraphicDraw, MediaRefreshWithNothingQueuedCallsThePanel)
{
    struct Panel : GraphicPanelInterface {
        // The value tells three cases apart: 0 for no call, 1 for a call without force, 2 for a
        // forced one.
        void updateVideoWindows(bool force) override { video = force ? 2 : 1; }
        void updateMediaFills(bool force) override { fills = force ? 2 : 1; }
        std::atomic<int> video { 0 };
        std::atomic<int> fills { 0 };
    } panel;
    m_graphic->setPanel(&panel);
    m_graphic->requestMediaRefresh();
    EXPECT_TRUE(eventually([&] { return panel.video == 2 && panel.fills == 2; }));
    m_graphic->setPanel(nullptr);
    ASSERT_TRUE(settled());
}

TEST_F(GfGraphicDraw, ObserverHearsEachRectangleAndEachPassEnd)
{
    struct Observer : GraphicUpdateInterface {
        void addInvalid(const GfRect& rect) override
        {
            std::lock_guard lock(mutex);
            rects.push_back(rect);
        }
        // A pass end counts only after a rectangle: the drawing thread may
        // still be ending an empty pass of its own start when the observer
        // is set.
        void updateDone() override
        {
            std::lock_guard lock(mutex);
            if (!rects.empty())
                ++done;
        }
        std::mutex mutex;
        std::vector<GfRect> rects;
        int done = 0;
    } observer;
    m_graphic->setUpdateObserver(&observer);
    m_graphic->AddInvalid({ 1, 2, 3, 4 });
    // The callbacks come from the drawing thread, so the wait takes the observer's mutex each time
    // it looks.
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(observer.mutex);
        return observer.done > 0;
    }));
    m_graphic->setUpdateObserver(nullptr);
    std::lock_guard lock(observer.mutex);
    ASSERT_EQ(observer.rects.size(), 1u);
    EXPECT_EQ(observer.rects[0], (GfRect { 1, 2, 3, 4 }));
}

TEST_F(GfGraphicDraw, DisabledUpdatesShowBlackAndEnableRepaintsEverything)
{
    m_view.set({ { { 0, 0, 159, 119 }, 0xFFFFFFFF } });
    m_graphic->setPageView(&m_view);
    ASSERT_TRUE(settled());
    m_graphic->disableUpdate();
    EXPECT_EQ(screen()->drawingPixel(80, 60), 0u);
    EXPECT_EQ(screen()->screenPixel(80, 60), 0u);
    // The count is taken after updates are off; the sleep then gives the drawing thread time to
    // paint if it wrongly would.
    const int draws = m_view.draws();
    m_graphic->AddInvalid({ 0, 0, 9, 9 });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m_graphic->getInvalidCount(), 1); // kept, not painted
    EXPECT_EQ(m_view.draws(), draws);

    m_graphic->enableUpdate();
    ASSERT_TRUE(settled());
    // Only { 0, 0, 9, 9 } was queued, so a full-screen copy shows that enabling invalidates
    // everything by itself.
    EXPECT_EQ(screen()->copies().back(), (GfRect { 0, 0, 159, 119 }));
    EXPECT_EQ(screen()->screenPixel(80, 60), 0x00FFFFFFu);
}

// A view that stops in the middle of drawing until released.
class BlockingView : public GfDrawView {
public:
    // Reports that drawing has begun, then waits. The wait gives up the mutex, which lets
    // release() in; since m_released stays set, later draws pass straight through.
    void draw(GfPainter* painter) override
    {
        std::unique_lock lock(m_mutex);
        m_drawing = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        painter->fillRect(0, 0, 160, 120, 0xFFFF0000, 255);
    }
    // Works in either order: if draw() was entered first, the flag is already set and no
    // notification is needed.
    void waitDrawing()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_drawing; });
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_drawing = false;
    bool m_released = false;
};

TEST_F(GfGraphicDraw, DisableUpdateWaitsForTheRectangleBeingPainted)
{
    BlockingView view;
    m_graphic->setPageView(&view);
    view.waitDrawing();
    std::atomic<bool> disabled { false };
    // disableUpdate() has to run on a second thread, because it blocks until this one releases the
    // view.
    std::thread sleeper([&] {
        m_graphic->disableUpdate();
        disabled = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(disabled.load());
    view.release();
    sleeper.join();
    // The late red rectangle went first; the blank stays on top.
    EXPECT_EQ(screen()->drawingPixel(80, 60), 0u);
    EXPECT_EQ(screen()->screenPixel(80, 60), 0u);
    // The view is detached while updates are still off, so the repaint that enabling brings does
    // not reach it.
    m_graphic->setPageView(nullptr);
    m_graphic->enableUpdate();
}

TEST_F(GfGraphicDraw, StopThreadGivesUpOnAThreadThatDoesNotEnd)
{
    BlockingView view;
    m_graphic->setPageView(&view);
    view.waitDrawing();
    const auto start = std::chrono::steady_clock::now();
    m_graphic->stopThread();
    const auto waited = std::chrono::steady_clock::now() - start;
    // The view is still blocked here, so stopThread() can return only by running out its waiting
    // time.
    EXPECT_GE(waited, std::chrono::milliseconds(kvScaledMs(900)));
    EXPECT_FALSE(m_graphic->isThreadRunning());
    view.release();
    m_graphic->setPageView(nullptr);
    // The next init starts a thread again.
    m_graphic->init();
    EXPECT_TRUE(m_graphic->isThreadRunning());
}

// A stop ends the pass under way at its next rectangle, so that a long pass
// does not outlive the stop: what is left stays queued for the next thread.
TEST_F(GfGraphicDraw, AStopEndsThePassAtItsNextRectangle)
{
    BlockingView view;
    m_graphic->setPageView(&view);
    view.waitDrawing();
    // Queued while the first rectangle is still inside draw(), so these three wait behind it.
    for (int i = 0; i < 3; ++i)
        m_graphic->AddInvalid({ i * 40, i * 30, i * 40, i * 30 });
    const uint64_t painted = m_graphic->paintedCount();
    std::thread stopper([this] { m_graphic->stopThread(); });
    // The view may be released only once the stop is visible; otherwise the thread could go on to
    // the next rectangle first.
    EXPECT_TRUE(eventually([this] { return m_graphic->isStopping(); }));
    view.release();
    stopper.join();
    // The rectangle under way is finished and counted, and the three behind it stay queued.
    EXPECT_EQ(m_graphic->paintedCount(), painted + 1);
    EXPECT_EQ(m_graphic->getInvalidCount(), 3);
    m_graphic->setPageView(nullptr);
    // The next init starts a thread again, which paints.
    m_graphic->init();
    EXPECT_FALSE(m_graphic->isStopping());
}

TEST_F(GfGraphicDraw, ANewFrameBufferKeepsTheDrawingThreadAlive)
{
    m_view.set({ { { 0, 0, 159, 119 }, 0xFF00FFFE } });
    m_graphic->setPageView(&m_view);
    ASSERT_TRUE(settled());
    m_phal.m_width = 100;
    m_phal.m_height = 50;
    m_graphic->init();
    EXPECT_EQ(m_graphic->getWidth(), 100);
    EXPECT_TRUE(m_graphic->isThreadRunning());
    m_graphic->SetAllInvalid();
    ASSERT_TRUE(settled());
    ASSERT_GE(screen()->copyCount(), 1u);
    // The view still paints 160 × 120, but the full-screen rectangle now follows the new size of
    // 100 × 50.
    EXPECT_EQ(screen()->copies().back(), (GfRect { 0, 0, 99, 49 }));
    EXPECT_EQ(screen()->screenPixel(99, 49), 0x0000FFFEu);
    EXPECT_EQ(screen()->m_started, 1);
}

// Without the drawing thread, only the caller's own pass can paint.
TEST_F(GfGraphicDraw, UpdateOnceRunsAPassOnTheCallersThread)
{
    m_graphic->stopThread();
    ASSERT_FALSE(m_graphic->isThreadRunning());
    m_view.set({ { { 0, 0, 159, 119 }, 0xFF000080 }, { { 5, 5, 6, 6 }, 0xFFFF0000 } });
    m_graphic->holdUpdate();
    m_graphic->setPageView(&m_view);
    m_graphic->AddInvalid({ 5, 5, 6, 6 });
    m_graphic->releaseUpdate();
    // Taken before updateOnce(), so the higher count afterwards comes from this call, with no
    // other thread to paint.
    const int draws = m_view.draws();
    EXPECT_TRUE(m_graphic->updateOnce());
    EXPECT_EQ(m_graphic->getInvalidCount(), 0);
    EXPECT_GT(m_view.draws(), draws);
    EXPECT_EQ(screen()->screenPixel(5, 5), 0x00FF0000u);
    m_graphic->init(); // the drawing thread back for what follows
    EXPECT_TRUE(m_graphic->isThreadRunning());
}

} // namespace
