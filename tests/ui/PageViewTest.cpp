/*
 * Runs real page, popup and button views over the fixture's models and checks which view a touch
 * reaches, how the popup timeout and the focus move, and what is drawn. Most tests build the
 * models, create their views, attach the popups and then question the page view or the popup view.
 * The fixture installs the view factories beforehand, because createView relies on them. Pixel
 * tests draw on the test's own thread into a buffer in memory; one test lets the drawing engine's
 * thread do it and holds that thread inside a popup's draw.
 */
#include "ui/views/PageView.h"
#include "PageTestSupport.h"
#include "event/MouseEvent.h"
#include "graphics/GfBuffer.h"
#include "graphics/GfGraphic.h"
#include "graphics/GfPainter.h"
#include "phal/PHALKeeper.h"
#include "support/Eventually.h"
#include "support/FakePhal.h"
#include "support/MemoryFrameBuffer.h"
#include "ui/subpages/SubpageViewerButton.h"
#include "ui/views/PopupView.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace pagetest;

namespace {

// A button view that records its focus and answers canTakeFocus.
class FocusView : public ButtonView {
public:
    FocusView(Button* button, View* parent)
        : ButtonView(button, parent)
    {
    }
    bool canTakeFocus() const override { return true; }
    // Only notes the flag and leaves out the button view's own handling, so a test can read which
    // view was last told that it has the focus.
    void setFocus(bool focus) override { focused = focus; }
    bool focused = false;
};

// A popup's view that counts its draws; a gated one stops in its first draw
// until released.
class GateView : public View {
public:
    GateView(Model* model, bool gated)
        : View(model, nullptr)
        , m_gated(gated)
    {
    }
    // The draw is counted and announced before the wait, so waitDrawn returns while a gated draw
    // is still stuck here. Waiting gives up the mutex, which lets release and draws get in. An
    // ungated view passes straight through.
    void draw(GfPainter&) override
    {
        std::unique_lock lock(m_mutex);
        ++m_draws;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_gated; });
    }
    // Both overloads end in the same counter, whichever one the caller uses.
    void draw(GfPainter* painter) override { draw(*painter); }
    bool hasControllers() const override { return false; }
    void dispatchToControllers(MouseEvent*) override { }
    GfImage* drawState(State*, bool) override { return nullptr; }

    void waitDrawn()
    {
        std::unique_lock lock(m_mutex);
        // The condition also covers a draw that came before this call, so no wakeup can be missed.
        m_changed.wait(lock, [this] { return m_draws > 0; });
    }
    // Opens the gate for good: later draws of this view do not stop either.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_gated = false;
        m_changed.notify_all();
    }
    int draws()
    {
        std::lock_guard lock(m_mutex);
        return m_draws;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_gated;
    int m_draws = 0;
};

// The drawing engine's platform: a frame buffer in memory.
class MemoryPhal : public FakePhal {
public:
    // The old buffer is freed before the new one is made, so a pointer from an earlier call is
    // dead after this one. The platform keeps ownership. The size matches the panel size set by
    // the test that uses it.
    GfFrameBuffer* resizeFrameBuffer() override
    {
        m_frameBuffer.reset();
        m_frameBuffer = std::make_unique<MemoryFrameBuffer>(200, 100);
        return m_frameBuffer.get();
    }
    std::unique_ptr<MemoryFrameBuffer> m_frameBuffer;
};

class PageViews : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        ButtonView::install();
        PageView::install();
        PopupView::install();
    }
    void TearDown() override
    {
        // The factories are taken out first, then the buttons are destroyed, and the base class
        // destroys popups and page last. The pages hold plain pointers to these buttons, and each
        // button's parent is still alive while the button is destroyed.
        Button::setViewFactory(nullptr);
        Page::setViewFactory(nullptr);
        Popup::setViewFactory(nullptr);
        buttons.clear();
        PageTest::TearDown();
    }
    // The position is relative to the parent: a 40 x 40 button at (10, 10) on a popup at (500,
    // 300) covers x 510 to 549 and y 310 to 349. The fixture owns the button, the parent just
    // refers to it. With extra set it becomes one of the "vp" buttons that are stacked above
    // ordinary popups.
    Button* add(Page& parent, int l, int t, int w, int h, bool extra = false)
    {
        buttons.push_back(makeButton(&parent, l, t, w, h));
        Button* made = buttons.back().get();
        extra ? parent.addExtraButton(made) : parent.addButton(made);
        return made;
    }
    // Returns null when nothing takes the touch. The handler is written on a miss as well, so a
    // value from an earlier call does not linger.
    View* target(PageView& view, int x, int y, View** handler = nullptr)
    {
        View* found = nullptr;
        View* by = nullptr;
        view.findTarget(GfPoint { x, y }, &found, &by);
        if (handler)
            *handler = by;
        return found;
    }
    // Hides the base fixture's viewOf, so in these tests a popup too yields its general view and
    // not a recording one.
    static View* viewOf(Model* model) { return dynamic_cast<View*>(model->getView()); }

    std::vector<std::unique_ptr<Button>> buttons;
};

// The point (120, 120) lies in the page button, the vp button and the plain popup, and the vp
// button wins. At (60, 60) the popup covers the page button and is both target and handler, having
// no button there. At (10, 10) just the page button is left, and the page view handles it.
TEST_F(PageViews, ModalPopupTakesEveryTouchAndVpButtonsAreAboveOrdinaryPopups)
{
    Button* under = add(*page, 0, 0, 400, 400);
    Button* vp = add(*page, 100, 100, 50, 50, true);
    Popup* plain = makeBarePopup("Plain", 50, 50, 200, 200);
    Popup* modal = makeBarePopup("Ask", 500, 300, 100, 100);
    modal->setModal(true);
    Button* key = add(*modal, 10, 10, 40, 40);
    page->createView(nullptr);
    plain->createView(nullptr);
    modal->createView(nullptr);
    auto* pageView = dynamic_cast<PageView*>(page->getView());
    ASSERT_NE(pageView, nullptr);
    page->attachPopup(plain, false);
    pageView->setOnScreen(true);

    View* handler = nullptr;
    EXPECT_EQ(target(*pageView, 120, 120), viewOf(vp));
    EXPECT_EQ(target(*pageView, 60, 60, &handler), viewOf(plain));
    EXPECT_EQ(handler, viewOf(plain));
    EXPECT_EQ(target(*pageView, 10, 10, &handler), viewOf(under));
    EXPECT_EQ(handler, pageView);

    // From here a touch outside the modal popup finds nothing, not even the vp button. The point
    // (515, 315) is (15, 15) inside the popup and so hits its key.
    page->attachPopup(modal, false);
    EXPECT_TRUE(pageView->hasModalPopup());
    EXPECT_EQ(target(*pageView, 120, 120), nullptr);
    EXPECT_EQ(target(*pageView, 10, 10), nullptr);
    EXPECT_EQ(target(*pageView, 515, 315, &handler), viewOf(key));
    EXPECT_EQ(handler, viewOf(modal));
}

// A subpage viewer takes its touch itself (the marker handler), on a popup
// as on the page.
TEST_F(PageViews, ASubpageViewerOnAPopupTakesItsTouchItself)
{
    Popup* popup = makeBarePopup("Rows", 50, 50, 200, 200);
    // The test owns the viewer and the popup gets a plain pointer. As a local it is destroyed at
    // the end of the test body, before TearDown destroys the popup.
    auto viewer = std::make_unique<SubpageViewerButton>(popup);
    viewer->setParameterNoScale(Model::Left, "10", nullptr);
    viewer->setParameterNoScale(Model::Top, "10", nullptr);
    viewer->setParameterNoScale(Model::Width, "100", nullptr);
    viewer->setParameterNoScale(Model::Height, "50", nullptr);
    viewer->addState(std::make_unique<State>(viewer.get()), 0);
    popup->addButton(viewer.get());
    Button* key = add(*popup, 10, 100, 40, 40);
    page->createView(nullptr);
    popup->createView(nullptr);
    auto* pageView = dynamic_cast<PageView*>(page->getView());
    ASSERT_NE(pageView, nullptr);
    page->attachPopup(popup, false);
    pageView->setOnScreen(true);

    View* handler = nullptr;
    // With the popup at (50, 50) the viewer covers x 60 to 159 and y 60 to 109, so (80, 80) is
    // inside. The key covers x 60 to 99 and y 150 to 189, which holds (70, 170); as an ordinary
    // button it is handled by the popup's view.
    EXPECT_EQ(target(*pageView, 80, 80, &handler), viewOf(viewer.get()));
    EXPECT_EQ(handler, PageView::subpageHandler());
    EXPECT_EQ(target(*pageView, 70, 170, &handler), viewOf(key));
    EXPECT_EQ(handler, viewOf(popup));
    // Takes the popup off the page while the viewer on it still exists.
    page->detachPopup(popup, false, false);
}

// Follows the timer through a popup's life: attaching starts it, a press stops it, the release
// starts it again and detaching stops it. The test asks whether the timer is running and never
// waits for it to expire.
TEST_F(PageViews, PopupViewRunsTheTimeoutFromItsTouches)
{
    Popup* popup = makeBarePopup("Lights", 0, 0, 100, 100);
    setNumber(*popup, Page::Timeout, 50);
    popup->createView(nullptr);
    auto* view = dynamic_cast<PopupView*>(popup->getView());
    ASSERT_NE(view, nullptr);
    // The popup must drive the very view the test looks at, or the checks on it would say nothing
    // about attaching and detaching.
    ASSERT_EQ(popup->getPopupView(), view);
    page->attachPopup(popup, false);
    EXPECT_TRUE(view->isOnScreen());
    EXPECT_TRUE(view->getTimeout().isTimerRunning(PopupTimeout::c_timerId));
    MouseEvent press(Event::TouchPress, EventPoint { 1, 1, 0 }, 1);
    view->userActivity(&press);
    EXPECT_FALSE(view->getTimeout().isTimerRunning(PopupTimeout::c_timerId));
    MouseEvent release(Event::TouchRelease, EventPoint { 1, 1, 0 }, 0);
    view->userActivity(&release);
    EXPECT_TRUE(view->getTimeout().isTimerRunning(PopupTimeout::c_timerId));
    page->detachPopup(popup, false, false);
    EXPECT_FALSE(view->isOnScreen());
    EXPECT_FALSE(view->getTimeout().isTimerRunning(PopupTimeout::c_timerId));
}

TEST_F(PageViews, FocusWalksWrapAndSkipViewsThatTakeNone)
{
    // Replaces the factory that SetUp installed. This has to come before createView, which is when
    // the buttons get their views; TearDown removes it again.
    Button::setViewFactory([](Button& button, ModelView* parent) -> std::unique_ptr<ModelView> {
        return std::make_unique<FocusView>(&button, dynamic_cast<View*>(parent));
    });
    Button* a = add(*page, 0, 0, 10, 10);
    Button* b = add(*page, 20, 0, 10, 10);
    Button* c = add(*page, 40, 0, 10, 10, true);
    page->createView(nullptr);
    auto* view = dynamic_cast<PageView*>(page->getView());
    ASSERT_NE(view, nullptr);
    // With no focus set yet, null picks the first view that can take it. The walk runs a, b, c,
    // with the extra button last.
    view->setFocusView(nullptr);
    EXPECT_EQ(view->getFocusView(), viewOf(a));
    view->setFocusView(viewOf(c));
    // Going on from c wraps round to a. Both flags are checked, since the old view must be told of
    // its loss as well as the new one of its gain.
    view->focusNext();
    EXPECT_EQ(view->getFocusView(), viewOf(a));
    EXPECT_TRUE(static_cast<FocusView*>(viewOf(a))->focused);
    EXPECT_FALSE(static_cast<FocusView*>(viewOf(c))->focused);
    view->focusPrevious();
    EXPECT_EQ(view->getFocusView(), viewOf(c));
    // A mere question: the focus stays on c, as the check after the next call confirms.
    EXPECT_EQ(view->previousFocusable(viewOf(b)), viewOf(a));
    // b does not hold the focus, so releasing it changes nothing, whereas releasing null drops the
    // focus whoever has it.
    view->releaseFocusView(viewOf(b));
    EXPECT_EQ(view->getFocusView(), viewOf(c));
    view->releaseFocusView(nullptr);
    EXPECT_EQ(view->getFocusView(), nullptr);
}

// Bottom to top: buttons, ordinary popups, "vp" buttons, top-layer popups.
TEST_F(PageViews, DrawsInStackingOrder)
{
    GfBuffer buffer { 200, 100 };
    GfPainter painter { &buffer };
    buffer.fill(0xFF000000);
    painter.setClip({ 0, 0, 199, 99 });
    panel.width = 200;
    panel.height = 100;
    const auto fill = [](Model& model, GfRgb colour) { model.getState(0)->setFillColor(colour); };
    Button* under = add(*page, 0, 0, 200, 100);
    Button* vp = add(*page, 20, 20, 20, 20, true);
    Popup* plain = makeBarePopup("Plain", 10, 10, 100, 60);
    Popup* keypad = makeBarePopup("_keypad", 30, 30, 20, 20);
    fill(*page, 0xFF101010);
    fill(*under, 0xFFC03030);
    fill(*vp, 0xFF3030C0);
    fill(*plain, 0xFF30A030);
    fill(*keypad, 0xFFE0E0E0);
    page->createView(nullptr);
    plain->createView(nullptr);
    keypad->createView(nullptr);
    auto* view = dynamic_cast<PageView*>(page->getView());
    ASSERT_NE(view, nullptr);
    // The keypad is attached first and still has to end up above the plain popup: its layer counts
    // for more than the order of attaching.
    page->attachPopup(keypad, false);
    page->attachPopup(plain, false);
    view->setOnScreen(true);
    view->draw(painter);
    const auto at = [&](int x, int y) {
        GfRgb* pixels = buffer.lockMemBuf();
        // The stride is in bytes and a pixel takes four, so a quarter of it is the step from row
        // to row. The mask drops the alpha byte, leaving the colour alone to compare.
        const GfRgb p = pixels[y * (buffer.getStride() / 4) + x];
        buffer.unlockMemBuf();
        return p & 0xFFFFFF;
    };
    // Each point shows one layer. (150, 80) is on the page button alone, (80, 60) on the plain
    // popup, (22, 22) on the vp button over that popup, and (45, 45) on the keypad, past the vp
    // button's edge at 39.
    EXPECT_EQ(at(150, 80), 0xC03030u);
    EXPECT_EQ(at(80, 60), 0x30A030u);
    EXPECT_EQ(at(22, 22), 0x3030C0u);
    EXPECT_EQ(at(45, 45), 0xE0E0E0u);

    // While flips are locked the page view draws nothing. The buffer is blackened first, so a
    // pixel left from the earlier pass cannot pass for a new one.
    pagePanel.locked.store(true);
    buffer.fill(0xFF000000);
    view->draw(painter);
    EXPECT_EQ(at(150, 80), 0u);
}

// Once the drawing thread is asked to stop, its pass draws no further popup:
// a page of thousands of them must not keep the program from ending.
TEST_F(PageViews, APassDrawsNoFurtherPopupOnceTheDrawingThreadStops)
{
    MemoryPhal phal;
    PHALKeeper::getInstance()->setPhal(&phal);
    panel.width = 200;
    panel.height = 100;
    page->createView(nullptr);
    // Hides the fixture's list of the same name. The popups own the views; these pointers serve to
    // steer and count.
    std::vector<GateView*> views;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "Pop" + std::to_string(i);
        Popup* popup = makeBarePopup(name.c_str(), i * 20, 0, 20, 20);
        auto view = std::make_unique<GateView>(popup, i == 0);
        views.push_back(view.get());
        popup->setView(std::move(view));
        page->attachPopup(popup, false);
    }
    GfGraphic* graphic = GfGraphic::getInstance();
    graphic->init();
    graphic->setPageView(dynamic_cast<PageView*>(page->getView()));
    // From here on the drawing thread is known to be inside the first popup, with the other two
    // still ahead of it in the pass.
    views[0]->waitDrawn();
    // Stopping runs on a thread of its own, so that this one stays free to open the gate the
    // drawing thread is waiting at.
    std::thread stopper([graphic] { graphic->stopThread(); });
    // The gate may open only after the stop request is visible. Opened earlier, the pass could
    // rightly go on to the second popup and the counts below would not be 0.
    EXPECT_TRUE(eventually([graphic] { return graphic->isStopping(); }));
    views[0]->release();
    stopper.join();
    EXPECT_EQ(views[1]->draws(), 0);
    EXPECT_EQ(views[2]->draws(), 0);
    // The page and the platform are about to be destroyed, the platform being a local, so the
    // engine and the keeper have to let go of them first.
    graphic->setPageView(nullptr);
    phal.m_frameBuffer.reset();
    PHALKeeper::getInstance()->setPhal(nullptr);
}

TEST_F(PageViews, FadeIsDrawnFromTheSnapshotWithRisingOpacity)
{
    GfBuffer buffer { 200, 100 };
    GfPainter painter { &buffer };
    buffer.fill(0xFF000000);
    painter.setClip({ 0, 0, 199, 99 });
    Popup* popup = makeBarePopup("Fade", 10, 10, 100, 60);
    popup->getState(0)->setFillColor(0xFFF0F0F0);
    setNumber(*popup, Page::ShowEffect, 1);
    setNumber(*popup, Page::ShowTime, 10);
    popup->createView(nullptr);
    auto* view = dynamic_cast<PopupView*>(popup->getView());
    ASSERT_NE(view, nullptr);
    page->attachPopup(popup, false);
    EXPECT_TRUE(view->hasSnapshot());
    EXPECT_FALSE(view->isOnScreen());
    // The pixel (30, 30) lies inside the popup. Popup and background are both grey shades, black
    // being 0, so red alone tells how far the fade has come.
    const auto red = [&] {
        GfRgb* pixels = buffer.lockMemBuf();
        const GfRgb p = pixels[30 * (buffer.getStride() / 4) + 30];
        buffer.unlockMemBuf();
        return (p >> 16) & 0xFF;
    };
    tick(popup, 5);
    view->draw(painter);
    const uint32_t early = red();
    // Without a fresh black background the second draw would blend over the first and look
    // brighter even at the same opacity.
    buffer.fill(0xFF000000);
    tick(popup, 10);
    view->draw(painter);
    const uint32_t later = red();
    EXPECT_GT(early, 0u);
    EXPECT_GT(later, early);
    // After 15 ticks the red is still below the popup's full 0xF0, so the effect is under way. By
    // tick 20 it has ended: the snapshot is gone and the live view is on screen.
    EXPECT_LT(later, 0xF0u);
    tick(popup, 5);
    EXPECT_EQ(popup->effect().state, static_cast<uint32_t>(Popup::Idle));
    EXPECT_FALSE(view->hasSnapshot());
    EXPECT_TRUE(view->isOnScreen());
}

} // namespace
