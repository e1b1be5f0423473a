// The panel's event handling on a project read by the real readers: a page
// with one momentary button on port 1, channel 7, at (100, 100) 200x100.
// Touches reach the button's channel controller, which pushes and releases
// the channel to the routers of port 1; the hit delay runs on a clock the
// test moves.
#include "base/TimerManager.h"
#include "core/App.h"
#include "event/ChannelDispatcher.h"
#include "event/EventHandler.h"
#include "event/IrEvent.h"
#include "event/MouseEvent.h"
#include "event/Router.h"
#include "input/InputManager.h"
#include "phal/FakePhal.h"
#include "phal/PHALKeeper.h"
#include "resources/PageFileList.h"
#include "support/TempSysRoot.h"
#include "ui/ButtonView.h"
#include "ui/Page.h"
#include "ui/PageView.h"
#include "ui/Panel.h"
#include "ui/PopupView.h"
#include "xml/XmlFileLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

const std::string c_fixture = std::string(ZEV_TEST_DATA) + "/touch";
constexpr int c_buttonX = 150;
constexpr int c_buttonY = 150;
constexpr std::chrono::milliseconds c_deadline{10000};

std::atomic<uint64_t> g_eventNow{1000};

uint64_t eventClock()
{
    return g_eventNow.load();
}

// What the routers of a port were given.
class ChannelLog : public Router {
public:
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(std::to_string(port) + ":" + std::to_string(channel) + (state ? " push" : " release"));
        sources.push_back(source);
    }
    Strings seen()
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

    std::vector<VORPNotification*> sources;

private:
    std::mutex m_mutex;
    Strings m_seen;
};

// A platform whose input manager the test sets the mouse mode of.
class InputPhal : public FakePhal {
public:
    InputManager* getInputManager() override { return &input; }
    InputManager input;
};

class PanelEventTest : public SysRootTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(sysroot.path("/opt/qel/user"));
        std::filesystem::copy(c_fixture, sysroot.path("/opt/qel/user/touch"));
        loader()->setRootDirectory(GfString(sysroot.path("/opt/qel").c_str()));
        loader()->setProjectDirectoryName(GfString("touch/"));
        loader()->clearSupportFileNames();
        PageFileList::getInstance()->clear();
        m_previousPhal = PHALKeeper::getInstance()->m_pPhal;
        PHALKeeper::getInstance()->m_pPhal = &phal;
        ButtonView::install();
        PageView::install();
        PopupView::install();
        ButtonView::setTimerManager(&timers);

        panel = std::make_unique<Panel>(&timers);
        panel->setEventPoster([this](Event* event) {
            std::lock_guard lock(m_postedMutex);
            m_posted.emplace_back(event);
        });
        loader()->setTargets(panel.get());
        ASSERT_TRUE(loader()->loadProjectFiles());
        panel->init();
        ASSERT_NE(panel->currentPage(), nullptr);
        button = panel->currentPage()->getButtons().at(0);
        for (uint16_t port : {uint16_t(1), uint16_t(5)}) {
            ChannelDispatcher::getInstance()->registerRouter(&channels, port);
        }
    }
    void TearDown() override
    {
        for (uint16_t port : {uint16_t(1), uint16_t(5)}) {
            ChannelDispatcher::getInstance()->unregisterRouter(&channels, port);
        }
        loader()->setTargets(nullptr);
        panel.reset();
        ButtonView::setTimerManager(nullptr);
        loader()->clearSupportFileNames();
        PageFileList::getInstance()->clear();
        PHALKeeper::getInstance()->m_pPhal = m_previousPhal;
    }
    static XmlFileLoader* loader() { return XmlFileLoader::getInstance(); }

    void send(Event::EventType type, int x, int y, int id = 0, uint32_t buttons = 1)
    {
        MouseEvent event(type, EventPoint{x, y, id}, buttons);
        panel->event(&event);
    }
    // Moves the clock; the expired hit delays' events reach the panel as the
    // event loop would hand them over.
    void advance(uint64_t ms)
    {
        g_eventNow += ms;
        while (timers.fastThread().fireNext() || timers.slowThread().fireNext()) {
        }
        std::vector<std::unique_ptr<Event>> posted;
        {
            std::lock_guard lock(m_postedMutex);
            posted.swap(m_posted);
        }
        for (auto& event : posted) {
            panel->event(event.get());
        }
    }

    TimerManager timers{eventClock};
    InputPhal phal;
    ChannelLog channels;
    std::unique_ptr<Panel> panel;
    Model* button = nullptr;

private:
    PHAL* m_previousPhal = nullptr;
    std::mutex m_postedMutex;
    std::vector<std::unique_ptr<Event>> m_posted;
};

TEST_F(PanelEventTest, AFingerHeldStillPushesAfterTheHitDelay)
{
    send(Event::TouchPress, c_buttonX, c_buttonY);
    advance(TouchRouter::c_hitDelayMs - 1);
    EXPECT_TRUE(channels.seen().empty());
    advance(1);
    EXPECT_EQ(channels.seen(), (Strings{"1:7 push"}));
    send(Event::TouchRelease, c_buttonX, c_buttonY, 0, 0);
    EXPECT_EQ(channels.seen(), (Strings{"1:7 push", "1:7 release"}));
    EXPECT_EQ(channels.sources.at(0), button);
}

TEST_F(PanelEventTest, ATapWithinTheHitDelayPushesAndReleasesAtTheRelease)
{
    send(Event::TouchPress, c_buttonX, c_buttonY);
    advance(100);
    EXPECT_TRUE(channels.seen().empty());
    send(Event::TouchRelease, c_buttonX, c_buttonY, 0, 0);
    EXPECT_EQ(channels.seen(), (Strings{"1:7 push", "1:7 release"}));
    advance(TouchRouter::c_hitDelayMs);
    EXPECT_EQ(channels.seen().size(), 2u);
}

TEST_F(PanelEventTest, ADragOfSixtyPixelsInsideTheHitDelayNeverPushes)
{
    send(Event::TouchPress, c_buttonX, c_buttonY);
    send(Event::TouchMove, c_buttonX + 36, c_buttonY + 48); // 60 pixels away, still on the button
    advance(TouchRouter::c_hitDelayMs);
    send(Event::TouchRelease, c_buttonX + 36, c_buttonY + 48, 0, 0);
    EXPECT_TRUE(channels.seen().empty());
}

TEST_F(PanelEventTest, APressOnASleepingDisplayOnlyWakesIt)
{
    panel->power().displaySleep();
    ASSERT_TRUE(panel->power().isDisplayInactive());
    send(Event::TouchPress, c_buttonX, c_buttonY);
    EXPECT_FALSE(panel->power().isDisplayInactive());
    advance(TouchRouter::c_hitDelayMs);
    send(Event::TouchRelease, c_buttonX, c_buttonY, 0, 0);
    EXPECT_TRUE(channels.seen().empty());
    // The next touch is an ordinary one again.
    send(Event::TouchPress, c_buttonX, c_buttonY);
    send(Event::TouchRelease, c_buttonX, c_buttonY, 0, 0);
    EXPECT_EQ(channels.seen(), (Strings{"1:7 push", "1:7 release"}));
}

TEST_F(PanelEventTest, TouchesWithoutASlotAreRefused)
{
    send(Event::TouchPress, c_buttonX, c_buttonY, -1);
    send(Event::TouchRelease, c_buttonX, c_buttonY, -1, 0);
    // Ten fingers on the empty page take every slot; an eleventh is refused.
    for (int id = 0; id < TouchTable::c_slots; ++id) {
        send(Event::TouchPress, 600, 400, id);
    }
    send(Event::TouchPress, c_buttonX, c_buttonY, TouchTable::c_slots);
    advance(TouchRouter::c_hitDelayMs);
    send(Event::TouchRelease, c_buttonX, c_buttonY, TouchTable::c_slots, 0);
    EXPECT_TRUE(channels.seen().empty());
}

struct PointerRow {
    const char* name;
    int mouseMode;
    uint16_t rightPort;
    uint16_t rightChannel;
    uint32_t buttons;
    Strings expected;
};

class PanelPointerTest : public PanelEventTest, public ::testing::WithParamInterface<PointerRow> { };

TEST_P(PanelPointerTest, PointerButtons)
{
    const PointerRow& row = GetParam();
    phal.input.setMouseMode(row.mouseMode, 0);
    panel->setRightButtonChannel(row.rightPort, row.rightChannel);
    send(Event::MousePress, c_buttonX, c_buttonY, 0, row.buttons);
    send(Event::MouseRelease, c_buttonX, c_buttonY, 0, row.buttons);
    EXPECT_EQ(channels.seen(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PanelPointerTest,
    ::testing::Values(PointerRow{"ClickActsAsTouchInMouseMode1", 1, 0, 0, 1, {"1:7 push", "1:7 release"}},
                      PointerRow{"ClickIgnoredInMouseMode0", 0, 0, 0, 1, {}},
                      PointerRow{"RightButtonPushesItsChannel", 1, 5, 9, 4, {"5:9 push", "5:9 release"}},
                      PointerRow{"RightButtonWithoutAChannelActsAsTouch", 1, 0, 0, 4, {"1:7 push", "1:7 release"}}),
    [](const ::testing::TestParamInfo<PointerRow>& info) { return std::string(info.param.name); });

struct IrRow {
    const char* name;
    uint16_t receiver;
    Strings expected;
};

class PanelIrTest : public PanelEventTest, public ::testing::WithParamInterface<IrRow> { };

TEST_P(PanelIrTest, CodesGoToTheReceivePortOfTheirReceiver)
{
    IrEvent code(Event::IrCode, GetParam().receiver, 12, 1);
    panel->event(&code);
    EXPECT_EQ(channels.seen(), GetParam().expected);
}

// The fixture's 38 kHz receive port is 5, its 455 kHz one 0.
INSTANTIATE_TEST_SUITE_P(Receivers, PanelIrTest,
                         ::testing::Values(IrRow{"From38kHzToPort5", 0, {"5:12 push"}},
                                           IrRow{"From455kHzWithPort0SendsNothing", 1, {}},
                                           IrRow{"FromAnUnknownReceiverSendsNothing", 2, {}}),
                         [](const ::testing::TestParamInfo<IrRow>& info) { return std::string(info.param.name); });

bool waitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + c_deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Events the panel does not take, behind which the test waits: the loop
// hands out events in order, so the panel has handled everything posted
// before a marker once the marker arrives.
class MarkerHandler : public EventHandler {
public:
    static constexpr Event::EventType c_type = Event::LightSensor;

    MarkerHandler() : EventHandler(Join::Later)
    {
        setEventMask(c_type);
        joinRegistry();
    }
    ~MarkerHandler() override { leaveRegistry(); }
    void event(Event*) override { seen.fetch_add(1); }

    std::atomic<int> seen{0};
};

class MarkerEvent : public Event {
public:
    MarkerEvent() : Event(MarkerHandler::c_type) { }
};

// The program's path: the touch thread posts to the application, whose
// event loop hands the events to the panel; the hit delay posts back.
class PanelEventLoopTest : public PanelEventTest {
protected:
    void SetUp() override
    {
        // The program's application: App::getInstance must not make another
        // one, which would take the handlers made after it.
        app = std::make_unique<App>();
        m_previousApp = App::m_pInstance;
        App::m_pInstance = app.get();
        PanelEventTest::SetUp();
        // The hit delays post to the application, as in the program.
        panel->setEventPoster(nullptr);
        marker = std::make_unique<MarkerHandler>();
        ASSERT_TRUE(app->startEventLoopThread());
    }
    void TearDown() override
    {
        app->exitP7("test over");
        EXPECT_TRUE(app->waitForEventLoopEnd(c_deadline.count()));
        marker.reset();
        PanelEventTest::TearDown();
        app.reset();
        App::m_pInstance = m_previousApp;
    }
    void post(Event::EventType type, uint32_t buttons)
    {
        app->postEvent(new MouseEvent(type, EventPoint{c_buttonX, c_buttonY, 0}, buttons));
        const int expected = marker->seen.load() + 1;
        app->postEvent(new MarkerEvent);
        ASSERT_TRUE(waitFor([&] { return marker->seen.load() == expected; }));
    }

    std::unique_ptr<App> app;
    std::unique_ptr<MarkerHandler> marker;

private:
    App* m_previousApp = nullptr;
};

TEST_F(PanelEventLoopTest, APostedTouchHeldStillReachesTheButton)
{
    EXPECT_EQ(panel->getEventMask(), Panel::c_eventMask);
    post(Event::TouchPress, 1);
    EXPECT_TRUE(channels.seen().empty());
    g_eventNow += TouchRouter::c_hitDelayMs;
    while (timers.fastThread().fireNext()) {
    }
    ASSERT_TRUE(waitFor([this] { return channels.seen().size() == 1; }));
    post(Event::TouchRelease, 0);
    EXPECT_EQ(channels.seen(), (Strings{"1:7 push", "1:7 release"}));
    EXPECT_EQ(channels.sources.at(0), button);
}

} // namespace
