#include "core/App.h"
#include "core/SetupInterface.h"
#include "event/KeyboardEvent.h"
#include "event/MouseEvent.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfGraphic.h"
#include "phal/PHALKeeper.h"
#include "rfbserver/SrfbPanelHost.h"
#include "support/FakePhal.h"
#include "support/MemoryFrameBuffer.h"
#include "support/ServiceSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// The host over the test's application; the screen and the master's string
// channel are the program's own, unused here.
SrfbPanelHost hostOn(App& app)
{
    return SrfbPanelHost(*GfGraphic::getInstance(), app, app.setupRef(), *StringCommandDispatcher::getInstance());
}

template <typename E> std::unique_ptr<E> next(App& app)
{
    Event* e = app.getNextEvent();
    auto* typed = dynamic_cast<E*>(e);
    if (typed == nullptr)
        delete e;
    return std::unique_ptr<E>(typed);
}

TEST(SrfbPanelHost, PointerBecomesAMouseEventOfTheApplication)
{
    App app;
    SrfbPanelHost host = hostOn(app);
    host.pointerEvent(Event::MousePress, 120, 45, 4);
    host.pointerEvent(Event::MouseRelease, 121, 46, 0);
    const auto press = next<MouseEvent>(app);
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->getType(), Event::MousePress);
    EXPECT_EQ(press->getPoint(), (EventPoint { 120, 45, 0 }));
    EXPECT_EQ(press->getButtons(), 4u);
    EXPECT_EQ(press->getSource(), 0u);
    const auto release = next<MouseEvent>(app);
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->getType(), Event::MouseRelease);
}

TEST(SrfbPanelHost, KeyEventsGoToTheApplication)
{
    App app;
    SrfbPanelHost host = hostOn(app);
    host.postKeyEvent(new KeyboardEvent(Event::KeyDown, 28, KeyboardEvent::c_noCharacter, 0));
    const auto enter = next<KeyboardEvent>(app);
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(enter->getType(), Event::KeyDown);
    EXPECT_EQ(enter->getKeyCode(), 28u);
}

// The setup pages as the web-control server reaches them: the viewer counts
// it was given.
class CountingSetup : public SetupInterface {
public:
    void showSetupPage() override { }
    void setupApiSetWebConnections(int count) override { counts.push_back(count); }
    std::vector<int> counts;
};

TEST(SrfbPanelHost, TheViewerCountGoesToTheSetupPages)
{
    App app;
    // The host's own: the application's registry holds no setup pages.
    CountingSetup setup;
    ServiceSlot<SetupInterface> pages;
    pages.held = &setup;
    SrfbPanelHost host(*GfGraphic::getInstance(), app, pages.ref(), *StringCommandDispatcher::getInstance());
    host.connectCount(2);
    host.connectCount(0);
    EXPECT_EQ(setup.counts, (std::vector<int> { 2, 0 }));
}

TEST(SrfbPanelHost, WithoutSetupPagesTheViewerCountGoesNowhere)
{
    App app;
    SrfbPanelHost host = hostOn(app);
    host.connectCount(1);
}

// A screen whose pixels cannot be had: the lock of its capture buffer fails,
// and the buffer counts the locks not given back (a blitter buffer holds its
// mutex from the lock on, even when the lock failed).
class LockFailingScreen : public MemoryFrameBuffer {
public:
    class Capture : public GfBuffer {
    public:
        GfRgb* lockMemBuf() override
        {
            ++held;
            return nullptr;
        }
        void unlockMemBuf() override { --held; }
        std::atomic<int> held { 0 };
    };

    LockFailingScreen()
        : MemoryFrameBuffer(16, 16)
    {
    }
    GfBuffer* getBuffer() override { return &capture; }
    Capture capture;
};

class LockFailingPhal : public FakePhal {
public:
    GfFrameBuffer* resizeFrameBuffer() override
    {
        screen = std::make_unique<LockFailingScreen>();
        return screen.get();
    }
    std::unique_ptr<LockFailingScreen> screen;
};

TEST(SrfbPanelHost, AScreenCopyGivesTheCaptureLockBackWhenItsPixelsCannotBeHad)
{
    LockFailingPhal phal;
    PHALKeeper::getInstance()->setPhal(&phal);
    GfGraphic::getInstance()->init();
    App app;
    SrfbPanelHost host = hostOn(app);
    std::vector<uint8_t> pixels(16 * 16 * 2);
    EXPECT_FALSE(host.copyScreen({ 0, 0, 15, 15 }, rfbColorMode {}, pixels.data(), 16 * 2));
    EXPECT_EQ(phal.screen->capture.held.load(), 0);
    phal.screen.reset();
    PHALKeeper::getInstance()->setPhal(nullptr);
}

} // namespace
