// The panel's event handling on a project read by the real readers: a page
// with two momentary buttons on port 1: channel 7 at (100, 100) 200x100,
// marked for scrolling up, and channel 8 at (400, 100), marked for down.
// Touches reach the button's channel controller, which pushes and releases
// the channel to the routers of port 1; the hit delay runs on a clock the
// test moves.
#include "base/TimerManager.h"
#include "core/App.h"
#include "event/ChannelDispatcher.h"
#include "event/CommandData.h"
#include "event/EventHandler.h"
#include "event/IrEvent.h"
#include "event/KeyboardEvent.h"
#include "event/MouseEvent.h"
#include "event/NavigationEvent.h"
#include "event/PositionEvent.h"
#include "event/Router.h"
#include "event/SensorEvent.h"
#include "event/StringCommandDispatcher.h"
#include "input/InputManager.h"
#include "loader/XmlFileLoader.h"
#include "phal/PHALKeeper.h"
#include "resources/PageFileList.h"
#include "support/FakePhal.h"
#include "support/TempSysRoot.h"
#include "ui/panel/Page.h"
#include "ui/panel/Panel.h"
#include "ui/panel/ScrollEvent.h"
#include "ui/views/ButtonView.h"
#include "ui/views/PageView.h"
#include "ui/views/PopupView.h"

#include "TouchProjectSupport.h"
#include "UiTestSupport.h"
#include "support/Eventually.h"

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

// The point lies 50 pixels inside the left and top edges of the channel 7 button, so a touch can
// move some way and still be on it.
constexpr int c_buttonX = 150;
constexpr int c_buttonY = 150;
constexpr std::chrono::milliseconds c_deadline { 10000 };

// The clock only moves forward and is not set back between tests, so tests rely on elapsed time,
// never on absolute values. It is atomic because the event loop tests move it while the loop
// thread is running.
std::atomic<uint64_t> g_eventNow { 1000 };

uint64_t eventClock()
{
    return g_eventNow.load();
}

// GoogleTest appends this to the test's name, so each row's name must be unique in its suite and
// made of letters and digits, without spaces.
template <class Row> std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

// What the routers of a port were given.
class ChannelLog : public Router {
public:
    // Any nonzero state counts as a push: port 1, channel 7, state 1 is logged as "1:7 push", and
    // state 0 as "1:7 release". The lock is needed because the event loop tests deliver from the
    // loop thread.
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(std::to_string(port) + ":" + std::to_string(channel) + (state ? " push" : " release"));
        sources.push_back(source);
    }
    // Returns a copy made under the lock, so a test can compare or poll it while the loop thread
    // may still be adding entries.
    Strings seen()
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

    // Runs parallel to the log: the entry at index n is the source of the n-th logged line.
    std::vector<VORPNotification*> sources;

private:
    std::mutex m_mutex;
    Strings m_seen;
};

// A platform whose input manager the test sets the mouse mode of, and that
// records what the position sensor's changes ask of it.
class InputPhal : public FakePhal {
public:
    InputManager* getInputManager() override { return &input; }
    bool hasPositionSensor() override { return positionSensor; }
    // Touch and screen requests share one list, so a test also checks the order in which they were
    // made.
    void enableDisableTouch(bool enable) override { calls.push_back(enable ? "touch on" : "touch off"); }
    void screenOff(bool) override { calls.emplace_back("screen off"); }

    InputManager input;
    bool positionSensor = false;
    Strings calls;
};

// Drives the panel synchronously: send() calls the panel directly on the test thread, while events
// posted by the panel's input are parked in m_posted until deliverPosted() hands them over. That
// split lets a test place other events between a timer's expiry and the arrival of its event.
class PanelEventTest : public SysRootTest {
protected:
    void SetUp() override
    {
        uitest::prepareTouchProject(sysroot);
        // The keeper is shared by the whole process, so the previous platform is remembered here
        // and put back in TearDown.
        m_previousPhal = PHALKeeper::getInstance()->phal();
        PHALKeeper::getInstance()->setPhal(&phal);
        // Virtual, so a derived fixture can supply other button views; it has to run before the
        // project is loaded and the panel initialised below.
        installButtonViews();
        PageView::install();
        PopupView::install();
        ButtonView::setTimerManager(timers);

        panel = std::make_unique<Panel>(timers);
        // Takes ownership of each posted event and holds it instead of passing it on. The lock
        // guards the list against posts from another thread.
        panel->input().setEventPoster([this](Event* event) {
            std::lock_guard lock(m_postedMutex);
            m_posted.emplace_back(event);
        });
        // The loader is a singleton that now points into this fixture's panel, which is why
        // TearDown clears the targets before destroying the panel.
        loader()->setTargets(&panel->loadTargets());
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(loader()->loadProjectFiles());
        panel->init();
        ASSERT_NE(panel->currentPage(), nullptr);
        button = panel->currentPage()->getButtons().at(0);
        // Port 1 carries the page's buttons; port 5 is used by the right mouse button and infrared
        // rows. A push to another port would not show up in the log.
        for (uint16_t port : { uint16_t(1), uint16_t(5) }) {
            ChannelDispatcher::getInstance()->registerRouter(&channels, port);
        }
    }
    void TearDown() override
    {
        for (uint16_t port : { uint16_t(1), uint16_t(5) }) {
            ChannelDispatcher::getInstance()->unregisterRouter(&channels, port);
        }
        // Must come before the panel is destroyed, or the singleton loader would keep a pointer to
        // freed targets.
        loader()->setTargets(nullptr);
        panel.reset();
        uitest::releaseTouchProject();
        PHALKeeper::getInstance()->setPhal(m_previousPhal);
    }
    static XmlFileLoader* loader() { return XmlFileLoader::getInstance(); }
    virtual void installButtonViews() { ButtonView::install(); }

    // The id tells fingers apart. The default button mask of 1 suits presses and moves; touch
    // releases in these tests pass 0.
    void send(Event::EventType type, int x, int y, int id = 0, uint32_t buttons = 1)
    {
        MouseEvent event(type, EventPoint { x, y, id }, buttons);
        panel->event(&event);
    }
    // Moves the clock; the expired hit delays' events reach the panel as the
    // event loop would hand them over.
    void advance(uint64_t ms)
    {
        fireTimers(ms);
        deliverPosted();
    }
    // Moves the clock and runs the timers that are due, but leaves the events they post in the
    // queue. The loop goes on until neither timer thread has anything left to fire, so a timer
    // that becomes due through another is run as well.
    void fireTimers(uint64_t ms)
    {
        g_eventNow += ms;
        while (timers.fastThread().fireNext() || timers.slowThread().fireNext()) { }
    }
    void deliverPosted()
    {
        std::vector<std::unique_ptr<Event>> posted;
        {
            // The list is swapped out under the lock and delivered without it: handling an event
            // may post another, and the poster takes the same non-recursive mutex, which would
            // deadlock. Events posted during delivery wait for the next call.
            std::lock_guard lock(m_postedMutex);
            posted.swap(m_posted);
        }
        for (auto& event : posted) {
            panel->event(event.get());
        }
    }

    // Declared before the panel, which refers to it, so it outlives the panel even without
    // TearDown's explicit reset.
    TimerManager timers { eventClock };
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
    // Stops one millisecond short of the delay, so the next step of 1 ms proves the exact limit.
    advance(TouchRouter::c_hitDelayMs - 1);
    EXPECT_TRUE(channels.seen().empty());
    advance(1);
    EXPECT_EQ(channels.seen(), (Strings { "1:7 push" }));
    send(Event::TouchRelease, c_buttonX, c_buttonY, 0, 0);
    EXPECT_EQ(channels.seen(), (Strings { "1:7 push", "1:7 release" }));
    EXPECT_EQ(channels.sources.at(0), button);
}

TEST_F(PanelEventTest, ATapWithinTheHitDelayPushesAndReleasesAtTheRelease)
{
    send(Event::TouchPress, c_buttonX, c_buttonY);
    advance(100);
    EXPECT_TRUE(channels.seen().empty());
    // The hit delay has not run out, so the release itself yields both the push and the release.
    send(Event::TouchRelease, c_buttonX, c_buttonY, 0, 0);
    EXPECT_EQ(channels.seen(), (Strings { "1:7 push", "1:7 release" }));
    // Lets the rest of the first touch's delay pass, to show that an ended touch is not pushed a
    // second time.
    advance(TouchRouter::c_hitDelayMs);
    EXPECT_EQ(channels.seen().size(), 2u);
}

TEST_F(PanelEventTest, AHitDelayOfAnEndedTouchDoesNotPressTheNextOneEarly)
{
    send(Event::TouchPress, c_buttonX, c_buttonY);
    fireTimers(TouchRouter::c_hitDelayMs); // its event still queued
    send(Event::TouchRelease, c_buttonX, c_buttonY, 0, 0);
    send(Event::TouchPress, c_buttonX, c_buttonY);
    // The first touch's expiry arrives while the second finger is down. The log still holds just
    // the first tap's two entries, so the stale event was not taken for the new touch.
    deliverPosted();
    EXPECT_EQ(channels.seen().size(), 2u);
    // Now the second touch's own delay has passed and gives the third entry; it is a push alone
    // because that finger is never lifted.
    advance(TouchRouter::c_hitDelayMs);
    EXPECT_EQ(channels.seen(), (Strings { "1:7 push", "1:7 release", "1:7 push" }));
}

TEST_F(PanelEventTest, ADragOfSixtyPixelsInsideTheHitDelayNeverPushes)
{
    send(Event::TouchPress, c_buttonX, c_buttonY);
    // 36² + 48² = 1296 + 2304 = 3600, which is 60². The new point (186, 198) is just inside the
    // button's lower edge at 200, so the distance moved, not leaving the button, cancels the push.
    send(Event::TouchMove, c_buttonX + 36, c_buttonY + 48); // 60 pixels away, still on the button
    advance(TouchRouter::c_hitDelayMs);
    send(Event::TouchRelease, c_buttonX + 36, c_buttonY + 48, 0, 0);
    EXPECT_TRUE(channels.seen().empty());
}

TEST_F(PanelEventTest, APressOnASleepingDisplayOnlyWakesIt)
{
    panel->power().displaySleep();
    ASSERT_TRUE(panel->power().isDisplayInactive());
    // The press wakes the display at once, but the touch is used up by that: neither the expired
    // delay nor the release reaches the channel.
    send(Event::TouchPress, c_buttonX, c_buttonY);
    EXPECT_FALSE(panel->power().isDisplayInactive());
    advance(TouchRouter::c_hitDelayMs);
    send(Event::TouchRelease, c_buttonX, c_buttonY, 0, 0);
    EXPECT_TRUE(channels.seen().empty());
    // The next touch is an ordinary one again.
    send(Event::TouchPress, c_buttonX, c_buttonY);
    send(Event::TouchRelease, c_buttonX, c_buttonY, 0, 0);
    EXPECT_EQ(channels.seen(), (Strings { "1:7 push", "1:7 release" }));
}

TEST_F(PanelEventTest, ASleepAskedForDuringATouchComesAtItsRelease)
{
    send(Event::TouchPress, c_buttonX, c_buttonY);
    // Only marks the sleep as wanted while the finger is down. The release then does both things:
    // it completes the tap on the channel and puts the display to sleep.
    panel->power().setSleepPending(true);
    send(Event::TouchRelease, c_buttonX, c_buttonY, 0, 0);
    EXPECT_TRUE(panel->power().isDisplayInactive());
    EXPECT_EQ(channels.seen(), (Strings { "1:7 push", "1:7 release" }));
}

TEST_F(PanelEventTest, TouchesWithoutASlotAreRefused)
{
    send(Event::TouchPress, c_buttonX, c_buttonY, -1);
    send(Event::TouchRelease, c_buttonX, c_buttonY, -1, 0);
    // Ten fingers on the empty page take every slot; an eleventh is refused.
    for (int id = 0; id < TouchTable::c_slots; ++id) {
        send(Event::TouchPress, 600, 400, id);
    }
    // Valid ids run from 0 to c_slots - 1, so this one is the first past the end. It is placed on
    // the button, unlike the fingers before it, so accepting it would show as a push once the
    // delay has passed.
    send(Event::TouchPress, c_buttonX, c_buttonY, TouchTable::c_slots);
    advance(TouchRouter::c_hitDelayMs);
    send(Event::TouchRelease, c_buttonX, c_buttonY, TouchTable::c_slots, 0);
    EXPECT_TRUE(channels.seen().empty());
}

// One mouse case. A right port and channel of 0 mean that no channel is set for the right button;
// in the mask, 1 is the ordinary click and 4 the right button.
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
    // The master's "^RCDC" sets the right button's channel.
    CommandData rightButton;
    rightButton.id = 182;
    // The first word is the port and the second the channel, so 5 and 9 make the right button log
    // "5:9 push".
    rightButton.record<CmdWordsRecord>().values[0] = row.rightPort;
    rightButton.record<CmdWordsRecord>().values[1] = row.rightChannel;
    ASSERT_TRUE(panel->executeDeviceCommand(rightButton));
    // No time passes between press and release, so a click treated as a touch is logged like a
    // quick tap, with both entries coming at the release. The release carries the same mask as the
    // press.
    send(Event::MousePress, c_buttonX, c_buttonY, 0, row.buttons);
    send(Event::MouseRelease, c_buttonX, c_buttonY, 0, row.buttons);
    EXPECT_EQ(channels.seen(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, PanelPointerTest,
    ::testing::Values(PointerRow { "ClickActsAsTouchInMouseMode1", 1, 0, 0, 1, { "1:7 push", "1:7 release" } },
        PointerRow { "ClickIgnoredInMouseMode0", 0, 0, 0, 1, {} },
        PointerRow { "RightButtonPushesItsChannel", 1, 5, 9, 4, { "5:9 push", "5:9 release" } },
        PointerRow { "RightButtonWithoutAChannelActsAsTouch", 1, 0, 0, 4, { "1:7 push", "1:7 release" } }),
    rowName<PointerRow>);

// Receiver 0 is the 38 kHz one, 1 the 455 kHz one, and 2 stands for a receiver the panel does not
// know.
struct IrRow {
    const char* name;
    uint16_t receiver;
    Strings expected;
};

class PanelIrTest : public PanelEventTest, public ::testing::WithParamInterface<IrRow> { };

TEST_P(PanelIrTest, CodesGoToTheReceivePortOfTheirReceiver)
{
    // The code becomes the channel number on the receiver's port: code 12 from receiver 0 is
    // logged as "5:12 push". Just one event is sent, so no release follows.
    IrEvent code(Event::IrCode, GetParam().receiver, 12, 1);
    panel->event(&code);
    EXPECT_EQ(channels.seen(), GetParam().expected);
}

// The fixture's 38 kHz receive port is 5, its 455 kHz one 0.
INSTANTIATE_TEST_SUITE_P(Receivers, PanelIrTest,
    ::testing::Values(IrRow { "From38kHzToPort5", 0, { "5:12 push" } },
        IrRow { "From455kHzWithPort0SendsNothing", 1, {} }, IrRow { "FromAnUnknownReceiverSendsNothing", 2, {} }),
    rowName<IrRow>);

// Text fields: they take the focus and record the keys that reach them.
class KeyFieldView : public ButtonView {
public:
    KeyFieldView(Button* button, View* parent)
        : ButtonView(button, parent)
    {
    }
    bool canTakeFocus() const override { return true; }
    void userInputKey(KeyboardEvent& key, int state) override
    {
        // The character is logged as its number, so 'a' going down gives "97 down".
        keys.push_back(std::to_string(key.getCharacter()) + (state ? " down" : " up"));
    }
    Strings keys;
};

struct KeyRow {
    const char* name;
    int keyboardMode;
    bool asleep;
    Strings expected;
};

// Builds the page's buttons as key-recording fields by replacing the view factory before the
// project is loaded.
class PanelKeyTest : public PanelEventTest, public ::testing::WithParamInterface<KeyRow> {
protected:
    void installButtonViews() override
    {
        Button::setViewFactory([](Button& button, ModelView* parent) -> std::unique_ptr<ModelView> {
            return std::make_unique<KeyFieldView>(&button, dynamic_cast<View*>(parent));
        });
    }
    void TearDown() override
    {
        PanelEventTest::TearDown();
        // The view factory is static and outlives the fixture, so the ordinary one is restored for
        // the tests that follow.
        ButtonView::install();
    }
};

TEST_P(PanelKeyTest, KeysReachTheTextInputFocusOnlyInKeyboardMode1OnAnActiveDisplay)
{
    const KeyRow& row = GetParam();
    auto* pageView = dynamic_cast<PageView*>(panel->currentPage()->getView());
    ASSERT_NE(pageView, nullptr);
    // Giving the page view the focus without naming a field lets it settle on one that can take
    // it; getFocusView() then returns that field.
    panel->focus().setInputFocus(pageView, nullptr);
    auto* field = dynamic_cast<KeyFieldView*>(pageView->getFocusView());
    ASSERT_NE(field, nullptr);
    phal.input.setKeyboardMode(row.keyboardMode, 0);
    if (row.asleep) {
        // Done after the focus is set and right before the keys, so the key down event is the one
        // that finds the display asleep.
        panel->power().displaySleep();
    }
    KeyboardEvent down(Event::KeyDown, 30, 'a', 0);
    KeyboardEvent up(Event::KeyUp, 30, 'a', 0);
    panel->event(&down);
    panel->event(&up);
    EXPECT_EQ(field->keys, row.expected);
    // Every key is activity: the display is awake after it.
    EXPECT_FALSE(panel->power().isDisplayInactive());
    phal.input.setKeyboardMode(1, 0);
}

// In the sleeping case the key down is spent on waking the display, while the key up finds it
// awake and is recorded, which leaves "97 up" alone.
INSTANTIATE_TEST_SUITE_P(Modes, PanelKeyTest,
    ::testing::Values(KeyRow { "Mode1", 1, false, { "97 down", "97 up" } },
        KeyRow { "Mode0KeepsThemFromTheFocus", 0, false, {} },
        KeyRow { "TheKeyThatWakesTheDisplayOnlyWakesIt", 1, true, { "97 up" } }),
    rowName<KeyRow>);

struct ScrollRow {
    const char* name;
    uint32_t direction;
    Strings expected;
};

class PanelScrollTest : public PanelEventTest, public ::testing::WithParamInterface<ScrollRow> { };

// Start and stop act as push and release at once; no touch is involved, so the clock need not
// move.
TEST_P(PanelScrollTest, TheScrollKeysPressTheButtonMarkedForTheirDirection)
{
    ScrollEvent start(Event::ScrollStart, GetParam().direction);
    ScrollEvent stop(Event::ScrollStop, GetParam().direction);
    panel->event(&start);
    panel->event(&stop);
    EXPECT_EQ(channels.seen(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Directions, PanelScrollTest,
    ::testing::Values(ScrollRow { "UpPressesTheSuButton", 0, { "1:7 push", "1:7 release" } },
        ScrollRow { "DownPressesTheSnButton", 1, { "1:8 push", "1:8 release" } }),
    rowName<ScrollRow>);

TEST_F(PanelEventTest, ExternalButtonsReachTheirHandlerAndTheCradleButtonsNot)
{
    Strings seen;
    // The handler refers to the local list, so it must not be called after the test body ends.
    panel->input().setExtButtonHandler(
        [&](uint16_t code, bool push) { seen.push_back(std::to_string(code) + (push ? " push" : " release")); });
    // 127 and 128 sit on either side of the limit: 127 still reaches the handler, while 128 and
    // 129 do not.
    for (uint16_t code : { uint16_t(5), uint16_t(127), uint16_t(128), uint16_t(129) }) {
        SensorEvent push(Event::ExtButtonPress, code, 1);
        SensorEvent release(Event::ExtButtonRelease, code, 1);
        panel->event(&push);
        panel->event(&release);
    }
    EXPECT_EQ(seen, (Strings { "5 push", "5 release", "127 push", "127 release" }));
}

// The reports are the raw sensor values fed in order; sent holds the values expected at the
// master, 1 for raised and 2 for lowered.
struct PositionRow {
    const char* name;
    bool sensor;
    std::vector<uint8_t> reports;
    std::vector<int32_t> sent;
    Strings calls;
};

class PanelPositionTest : public PanelEventTest, public ::testing::WithParamInterface<PositionRow> {
protected:
    void SetUp() override
    {
        PanelEventTest::SetUp();
        StringCommandDispatcher::getInstance()->registerRouter(&master, 1);
    }
    void TearDown() override
    {
        // Unregistered before the base fixture takes the panel down, and before the router member
        // itself is destroyed.
        StringCommandDispatcher::getInstance()->unregisterRouter(&master, 1);
        PanelEventTest::TearDown();
    }

    uitest::EventRouter master;
};

TEST_P(PanelPositionTest, ChangesAreReportedOnce)
{
    phal.positionSensor = GetParam().sensor;
    for (uint8_t flippedUp : GetParam().reports) {
        PositionEvent report(Event::Position, 3, flippedUp);
        panel->event(&report);
    }
    std::vector<int32_t> sent;
    // Checks that the event's text agrees with its value, then keeps the values in order to
    // compare with the row.
    for (const uitest::CustomEvent& event : master.taken()) {
        EXPECT_EQ(event.id, 1601);
        EXPECT_EQ(event.text, event.value1 == 1 ? "Raised" : "Lowered");
        sent.push_back(event.value1);
    }
    EXPECT_EQ(sent, GetParam().sent);
    EXPECT_EQ(phal.calls, GetParam().calls);
}

// The panel starts out as raised. With reports 0, 0, 1 the first lowers it and sends 2, the repeat
// is ignored, and the 1 raises it and sends 1. With 1, 2 the first report changes nothing and the
// second lowers it.
INSTANTIATE_TEST_SUITE_P(Reports, PanelPositionTest,
    ::testing::Values(PositionRow { "WithoutASensorNothingChanges", false, { 0, 1 }, {}, {} },
        PositionRow { "LoweredThenRaised", true, { 0, 0, 1 }, { 2, 1 }, { "touch off", "screen off", "touch on" } },
        PositionRow { "AnyValueButOneLowers", true, { 1, 2 }, { 2 }, { "touch off", "screen off" } }),
    rowName<PositionRow>);

// Events the panel does not take, behind which the test waits: the loop
// hands out events in order, so the panel has handled everything posted
// before a marker once the marker arrives.
class MarkerHandler : public EventHandler {
public:
    static constexpr Event::EventType c_type = Event::LightSensor;

    MarkerHandler()
        : EventHandler(Join::Later)
    {
        // The mask is set before joining, so the handler is never in the registry without the type
        // it waits for.
        setEventMask(c_type);
        joinRegistry();
    }
    ~MarkerHandler() override { leaveRegistry(); }
    // Runs on the loop thread while the test thread polls the count, hence the atomic.
    void event(Event*) override { seen.fetch_add(1); }

    std::atomic<int> seen { 0 };
};

class MarkerEvent : public Event {
public:
    MarkerEvent()
        : Event(MarkerHandler::c_type)
    {
    }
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
        // Has to be in place before the base SetUp, which makes the panel.
        App::m_pInstance = app.get();
        PanelEventTest::SetUp();
        // The hit delays post to the application, as in the program.
        panel->input().setEventPoster(nullptr);
        // Made before the loop thread starts, so the handler is already registered when the first
        // event is handed out.
        marker = std::make_unique<MarkerHandler>();
        ASSERT_TRUE(app->startEventLoopThread());
    }
    void TearDown() override
    {
        // The loop is ended and waited for first, so that no event can reach the marker or the
        // panel while they are being destroyed.
        app->exitP7("test over");
        EXPECT_TRUE(app->waitForEventLoopEnd(c_deadline.count()));
        marker.reset();
        PanelEventTest::TearDown();
        app.reset();
        App::m_pInstance = m_previousApp;
    }
    void post(Event::EventType type, uint32_t buttons)
    {
        postAndWait(new MouseEvent(type, EventPoint { c_buttonX, c_buttonY, 0 }, buttons));
    }
    void postAndWait(Event* event)
    {
        app->postEvent(event);
        // Read before the marker is posted. If it were read afterwards, the loop might already
        // have counted the marker, and the wait would expect one more than ever comes. This also
        // relies on each call waiting for its own marker before the next is posted.
        const int expected = marker->seen.load() + 1;
        app->postEvent(new MarkerEvent);
        ASSERT_TRUE(eventually([&] { return marker->seen.load() == expected; }));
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
    // The clock is moved by hand instead of with advance(), since the expired delay now posts to
    // the application and nothing collects in m_posted.
    g_eventNow += TouchRouter::c_hitDelayMs;
    while (timers.fastThread().fireNext()) { }
    // The timer's event has no marker behind it, so the test polls the log until the push appears.
    ASSERT_TRUE(eventually([this] { return channels.seen().size() == 1; }));
    post(Event::TouchRelease, 0);
    EXPECT_EQ(channels.seen(), (Strings { "1:7 push", "1:7 release" }));
    EXPECT_EQ(channels.sources.at(0), button);
}

TEST_F(PanelEventLoopTest, TheSelectKeyPressesTheButtonWithTheNavigationFocus)
{
    // This event is queued before the Select key, and the loop keeps that order, so the button has
    // the navigation focus by the time the key is handled.
    button->gotNavFocus(); // its focus event goes through the loop
    postAndWait(new NavigationEvent(Event::Navigation, NavigationEvent::Select));
    EXPECT_EQ(panel->focus().navFocusPage(), panel->currentPage());
    EXPECT_EQ(channels.seen(), (Strings { "1:7 push" }));
}

} // namespace
