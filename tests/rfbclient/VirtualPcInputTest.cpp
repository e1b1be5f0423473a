// A virtual-PC view logged on to TigerVNC's Xvnc through the connection
// manager; what it sends arrives on the root window of that desktop, where a
// small X client watches it: F5 of a USB keyboard as 0xFFC2, e with acute
// accent as 0xE9, an on-screen keyboard's Enter as 0xFF0D, and a right-button
// mouse press as button 3 at the remote point.
#include "ServerTools.h"
#include "XDisplay.h"
#include "XInputWatch.h"
#include "base/TimerManager.h"
#include "core/App.h"
#include "event/ChannelDispatcher.h"
#include "event/Event.h"
#include "event/MouseEvent.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/VirtualPc.h"
#include "rfbclient/VirtualPcController.h"
#include "rfbclient/VirtualPcView.h"
#include "rfbclient/VpcManager.h"
#include "support/Eventually.h"
#include "support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>

namespace {

class VirtualPcInput : public ::testing::Test {
protected:
    virtual const char* geometry() const { return "640x480"; }

    void SetUp() override
    {
        if (!onPath("Xvnc"))
            GTEST_SKIP() << "Xvnc is not installed";
        port = freeLoopbackTcpPort();
        x = std::make_unique<XDisplay>("Xvnc",
            std::vector<std::string> { "-geometry", geometry(), "-depth", "24", "-rfbport", std::to_string(port),
                "-localhost", "-interface", "127.0.0.1", "-SecurityTypes", "None", "-AlwaysShared" });
        ASSERT_TRUE(x->ready());
        ASSERT_TRUE(x->paint());
        watch = std::make_unique<XInputWatch>(x->name());
        ASSERT_TRUE(watch->ready());
        App::getInstance()->setVirtualPcAnnotate(new VpcManager(ChannelDispatcher::getInstance()));
    }
    void TearDown() override
    {
        view.reset();
        model.reset();
        if (App::m_pInstance != nullptr)
            App::m_pInstance->setVirtualPcAnnotate(nullptr);
    }

    bool connectView()
    {
        model = std::make_unique<VirtualPc>(nullptr);
        for (auto [token, text] : std::initializer_list<std::pair<int, std::string>> { { Model::Left, "0" },
                 { Model::Top, "0" }, { Model::Width, "640" }, { Model::Height, "480" },
                 { VirtualPc::HostToken, "127.0.0.1" }, { VirtualPc::PortToken, std::to_string(port) } })
            model->setParameter(token, text.c_str(), nullptr, 256, 256);
        view = std::make_unique<VirtualPcView>(model.get(), nullptr, *viewTimers);
        view->createControllers();
        view->calcRect();
        view->setOnScreen(true);
        return eventually(
            [&] {
                VpcManager* manager = VpcManager::get();
                RfbBuffer* buffer = manager->getBuffer("127.0.0.1", port);
                const int state = buffer != nullptr ? buffer->state() : -1;
                manager->giveMutexData();
                return state == RfbBuffer::c_stateConnected;
            },
            std::chrono::seconds(20), std::chrono::milliseconds(50));
    }

    // The next key or button the desktop gets, skipping the keysyms in skip;
    // false at the deadline.
    bool next(XInputWatch::Input& input, std::initializer_list<unsigned long> skip = {})
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            if (!watch->next(input, 1000))
                continue;
            const bool key = input.kind == XInputWatch::Kind::KeyDown || input.kind == XInputWatch::Kind::KeyUp;
            if (!key || std::find(skip.begin(), skip.end(), input.keysym) == skip.end())
                return true;
        }
        return false;
    }
    void expectKey(XInputWatch::Kind kind, unsigned long keysym, std::initializer_list<unsigned long> skip = {})
    {
        XInputWatch::Input input;
        ASSERT_TRUE(next(input, skip)) << "no key 0x" << std::hex << keysym;
        EXPECT_EQ(input.kind, kind) << std::hex << "0x" << keysym;
        EXPECT_EQ(input.keysym, keysym) << std::hex << "0x" << keysym;
    }

    TimerManager* viewTimers = &programTimers();
    uint16_t port = 0;
    std::unique_ptr<XDisplay> x;
    std::unique_ptr<XInputWatch> watch;
    std::unique_ptr<VirtualPc> model;
    std::unique_ptr<VirtualPcView> view;
};

TEST_F(VirtualPcInput, KeysAndButtonsReachTheRemoteDesktop)
{
    ASSERT_TRUE(connectView());
    using Kind = XInputWatch::Kind;
    view->keyInput(63, 0, true);
    view->keyInput(63, 0, false);
    expectKey(Kind::KeyDown, 0xffc2);
    expectKey(Kind::KeyUp, 0xffc2);
    // The accent's companion (130) is no key of the desktop's.
    view->keyInput(18, 233, true);
    view->keyInput(18, 233, false);
    expectKey(Kind::KeyDown, 0xe9, { 0x82 });
    expectKey(Kind::KeyUp, 0xe9, { 0x82 });
    view->textInput(203, true, "");
    view->textInput(203, false, "");
    expectKey(Kind::KeyDown, 0xff0d, { 0x82 });
    expectKey(Kind::KeyUp, 0xff0d);
    view->textInput(201, true, "q");
    view->textInput(201, false, "q");
    expectKey(Kind::KeyDown, 0x71);
    expectKey(Kind::KeyUp, 0x71);

    MouseEvent press(Event::MousePress, EventPoint { 120, 90 }, 2);
    view->getController()->handleMouseEvent(&press);
    EXPECT_EQ(view->getController()->buttonMask(), 4) << "the right button is mask 4";
    XInputWatch::Input input;
    ASSERT_TRUE(next(input));
    EXPECT_EQ(input.kind, Kind::ButtonDown);
    EXPECT_EQ(input.button, 3u);
    EXPECT_EQ(input.x, 120);
    EXPECT_EQ(input.y, 90);
    MouseEvent release(Event::MouseRelease, EventPoint { 120, 90 }, 0);
    view->getController()->handleMouseEvent(&release);
    EXPECT_EQ(view->getController()->buttonMask(), 0);
}

// Two buttons on one desktop: only the first logs on, and the one that gains
// the input focus is the one the frame buffer tells of its picture.
TEST_F(VirtualPcInput, TheViewGainingTheFocusTakesThePictureBack)
{
    ASSERT_TRUE(connectView());
    VirtualPc second(nullptr);
    for (auto [token, text] : std::initializer_list<std::pair<int, std::string>> { { Model::Left, "0" },
             { Model::Top, "0" }, { Model::Width, "320" }, { Model::Height, "240" },
             { VirtualPc::HostToken, "127.0.0.1" }, { VirtualPc::PortToken, std::to_string(port) } })
        second.setParameter(token, text.c_str(), nullptr, 256, 256);
    VirtualPcView other(&second, nullptr);
    other.createControllers();
    other.calcRect();
    other.setOnScreen(true);

    VpcManager* manager = VpcManager::get();
    auto attached = [&] {
        RfbBuffer* buffer = manager->getBuffer("127.0.0.1", port);
        RfbBufferView* shown = buffer != nullptr ? buffer->attachedView() : nullptr;
        manager->giveMutexData();
        return shown;
    };
    ASSERT_EQ(attached(), view.get()) << "the second view may not log on to the same desktop";
    other.setFocus(true);
    EXPECT_EQ(attached(), &other);
    other.setFocus(false);
    EXPECT_EQ(attached(), &other) << "losing the focus leaves the picture where it is";
    second.setVisible(false);
    view->setFocus(true);
    EXPECT_EQ(attached(), view.get());
    other.setFocus(true);
    EXPECT_EQ(attached(), view.get()) << "a hidden view takes nothing";
}

std::atomic<uint64_t> g_now { 1000 };

uint64_t manualClock()
{
    return g_now.load();
}

// A desktop larger than the button, shown from a panned corner; the pan
// timer runs on a clock the test moves.
class VirtualPcPan : public VirtualPcInput {
protected:
    VirtualPcPan() { viewTimers = &timers; }
    const char* geometry() const override { return "1280x1024"; }
    // Moves the clock and fires what is due.
    void advance(uint64_t ms)
    {
        g_now += ms;
        while (timers.fastThread().fireNext() || timers.slowThread().fireNext()) { }
    }

    TimerManager timers { manualClock }; // never started: advance fires its timers
};

TEST_F(VirtualPcPan, PanChannelsStepByAFifthAndCornersJumpClampedToThePicture)
{
    ASSERT_TRUE(connectView());
    VpcManager* manager = VpcManager::get();
    RfbBuffer* buffer = manager->getBuffer("127.0.0.1", port);
    ASSERT_NE(buffer, nullptr);
    view->calcScale(buffer);
    manager->giveMutexData();
    ASSERT_EQ(view->getScale(), 256) << "without scale to fit";

    struct Step {
        int channel;
        int x, y;
    };
    // 640 x 480 of 1280 x 1024: at most 640 and 544; a step is 128 or 96.
    for (const Step& step : { Step { 313, 0, 0 }, Step { 314, 128, 0 }, Step { 316, 128, 96 }, Step { 320, 640, 544 },
             Step { 314, 640, 544 }, Step { 318, 640, 0 }, Step { 319, 0, 544 }, Step { 315, 0, 448 },
             Step { 317, 0, 0 } }) {
        view->controlInput(step.channel, true);
        view->controlInput(step.channel, false);
        EXPECT_EQ(view->getPanX(), step.x) << step.channel;
        EXPECT_EQ(view->getPanY(), step.y) << step.channel;
    }
    // Held, a pan channel steps at once, after 750 ms and then every 250 ms
    // until it is released.
    view->controlInput(317, true);
    view->controlInput(317, false);
    struct Tick {
        uint64_t ms;
        int x;
    };
    view->controlInput(314, true);
    EXPECT_EQ(view->getPanX(), 128);
    for (const Tick& tick : { Tick { 749, 128 }, Tick { 1, 256 }, Tick { 249, 256 }, Tick { 1, 384 }, Tick { 250, 512 },
             Tick { 50, 512 } }) {
        advance(tick.ms);
        EXPECT_EQ(view->getPanX(), tick.x) << "after " << g_now.load() << " ms";
    }
    view->controlInput(314, false);
    advance(1000);
    EXPECT_EQ(view->getPanX(), 512) << "released: no more steps";
    EXPECT_FALSE(timers.isTimerRunning(view.get(), VirtualPcView::c_panTimerId));

    // The remote point under a touch follows the pan.
    view->controlInput(320, true);
    const GfPoint p = view->mapToRemote(GfPoint { 10, 20 });
    EXPECT_EQ(p.x, 650);
    EXPECT_EQ(p.y, 564);
}

} // namespace
