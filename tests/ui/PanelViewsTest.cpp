// The panel as its views see it: blink and marquee lists on the panel's
// timers, commands of the panel's own buttons, the password prompt; and the
// panel's display power with its strings to the master.
#include "PageTestSupport.h"

#include "command/AddressCommandReceiver.h"
#include "command/CommandGroup.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "core/SoundManagerInterface.h"
#include "event/AddressDispatcher.h"
#include "graphics/GfGraphic.h"
#include "loader/XmlProjectParser.h"
#include "settings/LocalInfo.h"
#include "support/CategoryLogLines.h"
#include "ui/panel/Panel.h"
#include "ui/views/PageView.h"

namespace {

using Strings = std::vector<std::string>;

// The clock is shared by the tests here and nothing sets it back, so a test may count on how far
// it advances but not on the value it starts from.
std::atomic<uint64_t> g_viewsNow { 1000 };

uint64_t viewsClock()
{
    return g_viewsNow.load();
}

// The commands that reach the page group, with their ports.
class RecordingGroup : public CommandGroup {
public:
    // The text is copied by its length, so it needs no terminator, and the port goes in front: one
    // string comparison then checks both.
    int parseCommand(uint16_t port, uint32_t, char* text, std::size_t length) override
    {
        seen.push_back(std::to_string(port) + ":" + std::string(text, length));
        return 1;
    }
    Strings seen;
};

class StoppingSoundManager : public SoundManagerInterface {
public:
    void stopSound() override { ++stops; }
    int stops = 0;
};

// A page view that counts what the panel asks of its media.
class MediaCountingPageView : public PageView {
public:
    using PageView::PageView;
    void placeVideoWindows(bool[c_videoWindowCount]) override { ++placements; }
    bool updateMediaFills() override
    {
        ++fills;
        return false;
    }
    int placements = 0;
    int fills = 0;
};

class PanelViewsTest : public pagetest::PageTest {
protected:
    // The base fixture comes up first, then the panel's views become the global
    // ViewPanelInterface. The tear-down runs the other way round and clears the global pointer
    // while the panel, a member of this fixture, still exists, so nothing can reach a dead panel
    // through it.
    void SetUp() override
    {
        PageTest::SetUp();
        ViewPanelInterface::set(&panel.views());
    }
    void TearDown() override
    {
        ViewPanelInterface::set(nullptr);
        PageTest::TearDown();
    }
    // The panel's timers fire as their time comes on the test's clock.
    void advance(uint64_t ms)
    {
        g_viewsNow += ms;
        // The clock jumps first and the due timers fire afterwards. Because || stops at the first
        // success, the slow thread gets a turn only when the fast one has nothing due, and after a
        // slow timer the fast thread is asked again. The loop ends when neither has anything left
        // to fire.
        while (clocked.fastThread().fireNext() || clocked.slowThread().fireNext()) { }
    }
    // A button that answers the blink feedback, with its channel on. Until it is listed with the
    // blink manager it stays in state 0, as the button named outside shows in the first test.
    std::unique_ptr<Button> blinker()
    {
        auto button = makeButton(nullptr, 0, 0, 10, 10);
        button->parseFeedbackType("blink");
        button->channelState(1, 1, 1);
        return button;
    }
    // Reading takes the strings out of the master's record, so a second call sees just what was
    // sent since. The prefix test needs the colon: "1:SLEEP" gives "SLEEP", while a string for
    // port 11 is passed over.
    Strings sentOnPort1()
    {
        Strings out;
        for (const std::string& sent : master.taken()) {
            if (sent.rfind("1:", 0) == 0) {
                out.push_back(sent.substr(2));
            }
        }
        return out;
    }

    // Declared before the panel because the panel is built on it and, members being destroyed in
    // reverse order, is gone before its timers are.
    TimerManager clocked { viewsClock };
    Panel panel { clocked };
};

TEST_F(PanelViewsTest, TheBlinkPhaseTogglesOnTheListedButtonsAtTheProjectsRate)
{
    // The rate is in tenths of a second and is in place before init(): 5 means a toggle every 500
    // ms, so 499 ms must change nothing and one more must.
    panel.loadTargets().setParameter(PanelSetupId::FeedbackBlinkRate, "5", nullptr);
    panel.init();
    auto first = blinker();
    auto second = blinker();
    auto outside = blinker();
    auto late = blinker();
    panel.views().setBlinking(first.get(), true);
    panel.views().setBlinking(second.get(), true);
    EXPECT_EQ(first->getBlinkPhase(), 1);
    EXPECT_EQ(first->getCurrentStateIndex(), 1);

    advance(499);
    EXPECT_EQ(first->getBlinkPhase(), 1);
    advance(1);
    EXPECT_EQ(first->getCurrentStateIndex(), 0);
    EXPECT_EQ(second->getCurrentStateIndex(), 0);
    advance(500);
    EXPECT_EQ(first->getCurrentStateIndex(), 1);
    EXPECT_EQ(second->getCurrentStateIndex(), 1);
    EXPECT_EQ(outside->getCurrentStateIndex(), 0);

    // A button joins in the phase of the others.
    panel.views().setBlinking(late.get(), true);
    EXPECT_EQ(late->getCurrentStateIndex(), 1);
    // Taking a button off the list leaves it in the state it had: first is removed in phase 1 and
    // stays there, while the two still listed go on to 0.
    panel.views().setBlinking(first.get(), false);
    advance(500);
    EXPECT_EQ(first->getCurrentStateIndex(), 1);
    EXPECT_EQ(second->getCurrentStateIndex(), 0);
    EXPECT_EQ(late->getCurrentStateIndex(), 0);

    // The timer belongs to the list: with late still listed it runs on, and removing the last
    // button stops it.
    panel.views().setBlinking(second.get(), false);
    EXPECT_TRUE(clocked.isTimerRunning(&panel.views().blinkManager(), ButtonTicker::c_timerId));
    panel.views().setBlinking(late.get(), false);
    EXPECT_FALSE(clocked.isTimerRunning(&panel.views().blinkManager(), ButtonTicker::c_timerId));
}

TEST_F(PanelViewsTest, WithoutABlinkRateButtonsListButNothingBlinks)
{
    // A rate of 0 means no blink timer, yet the button is still listed and so is taken off again
    // before it is destroyed at the end of the test, ahead of the panel.
    panel.loadTargets().setParameter(PanelSetupId::FeedbackBlinkRate, "0", nullptr);
    panel.init();
    auto button = blinker();
    panel.views().setBlinking(button.get(), true);
    EXPECT_TRUE(panel.views().blinkManager().hasButton(button.get()));
    EXPECT_FALSE(clocked.isTimerRunning(&panel.views().blinkManager(), ButtonTicker::c_timerId));
    panel.views().setBlinking(button.get(), false);
}

TEST_F(PanelViewsTest, MarqueesStepEveryTickOnceTheRateIsSet)
{
    auto button = makeButton(nullptr, 10, 10, 100, 30);
    uitest::attachView(*button);
    State& state = *button->getState(0);
    state.setText(L"Scrolling");
    state.setOnScreen(true, true);
    state.setMarqueeMode(1);

    // Before start-up: one step, no tick.
    panel.views().setMarquee(button.get(), true);
    // Listing has already moved the text one step, so this is the position after step one. The
    // four steps that follow, one at the second listing and three by ticks, move it one pixel left
    // each: start - 4.
    const int32_t start = button->getMarquee().x;
    EXPECT_FALSE(clocked.isTimerRunning(&panel.views().marqueeManager(), ButtonTicker::c_timerId));
    EXPECT_TRUE(panel.views().marqueeManager().removeButton(button.get()));
    panel.init();
    // Listed again: a step at once, then one per tick.
    panel.views().setMarquee(button.get(), true);
    for (int tick = 0; tick < 3; ++tick)
        advance(MarqueeManager::c_rateMs);
    EXPECT_EQ(button->getMarquee().x, start - 4);
    panel.views().setMarquee(button.get(), false);
    EXPECT_FALSE(clocked.isTimerRunning(&panel.views().marqueeManager(), ButtonTicker::c_timerId));
    advance(MarqueeManager::c_rateMs);
    EXPECT_EQ(button->getMarquee().x, start - 4);
}

TEST_F(PanelViewsTest, RunCommandReachesTheParserAsPort1)
{
    AddressCommandReceiver receiver(AddressDispatcher::getInstance());
    CommandParser parser(&receiver, false);
    auto group = std::make_unique<RecordingGroup>();
    RecordingGroup* seen = group.get();
    parser.setGroup(CommandParser::PageGroup, std::move(group));
    panel.views().setCommandParser(&parser);
    ViewPanelInterface::get()->runCommand("@XYZ-1");
    parser.drain();
    EXPECT_EQ(seen->seen, (Strings { "1:@XYZ-1" }));
}

TEST_F(PanelViewsTest, ACommandBeforeAParserIsSetIsLoggedAndDropped)
{
    CategoryLogLines log("all");
    ViewPanelInterface::get()->runCommand("@XYZ-1");
    EXPECT_TRUE(log.contains("PanelViewLink::command no command parser: a command on port 1 dropped"));
    EXPECT_FALSE(log.contains("@XYZ-1"));
}

TEST_F(PanelViewsTest, ThePasswordPromptIsTheProjectsOverrideOfTheSetupPopup)
{
    EXPECT_EQ(panel.views().passwordPopupName(true), "__keypadPrivate");
    EXPECT_EQ(panel.views().passwordPopupName(false), "__keyboardPrivate");
    panel.pageStore().addPage(makePage("Home"));
    auto keypad = std::make_unique<Popup>(timers);
    // One underscore marks the project's popup, two the built-in name. Once this one is in the
    // store it wins for the keypad, while the keyboard, which has no override here, keeps its
    // two-underscore name.
    keypad->setParameterNoScale(Page::PageName, "_keypadPrivate", nullptr);
    keypad->addState(std::make_unique<State>(keypad.get()), 0);
    keypad->setPopupView(std::make_unique<pagetest::RecordingPopupView>());
    Popup* prompt = keypad.get();
    panel.pageStore().addPopup(std::move(keypad));
    const GfString name = panel.views().passwordPopupName(true);
    EXPECT_EQ(name, "_keypadPrivate");
    EXPECT_EQ(panel.views().passwordPopupName(false), "__keyboardPrivate");

    ASSERT_TRUE(panel.flip("Home", true, false));
    panel.views().showPasswordPrompt(name, nullptr, [](const GfString&) {});
    EXPECT_TRUE(panel.pageStore().getPage("Home")->hasPopup(prompt));
}

TEST_F(PanelViewsTest, ACallKeepsTheDisplayAwakeUntilItEnds)
{
    panel.loadTargets().setParameter(PanelSetupId::SleepString, "SLEEP", nullptr);
    bool inCall = true;
    // The lambda reads inCall by reference, so changing the variable is enough to end the call.
    // During the call a sleep request has no effect: the display stays active and no sleep string
    // goes out.
    panel.platformPower().callCheck = [&] { return inCall; };
    panel.power().displaySleep();
    EXPECT_FALSE(panel.power().isDisplayInactive());
    EXPECT_TRUE(sentOnPort1().empty());
    inCall = false;
    panel.power().displaySleep();
    EXPECT_TRUE(panel.power().isDisplayInactive());
    EXPECT_EQ(sentOnPort1(), (Strings { "SLEEP" }));
    panel.power().displayWake();
}

TEST_F(PanelViewsTest, ThePowerStringsOfTheProjectGoToTheMasterOnPort1)
{
    panel.loadTargets().setParameter(PanelSetupId::SleepString, "SLEEP", nullptr);
    panel.loadTargets().setParameter(PanelSetupId::WakeupString, "WAKE", nullptr);
    panel.loadTargets().setParameter(PanelSetupId::StandbyString, "STANDBY", nullptr);
    panel.power().displaySleep();
    panel.power().displayWake();
    panel.power().hibernate();
    panel.power().shutdownSleep();
    // No shutdown string was set above, so SHUTDOWN is what the panel sends when the project gives
    // none.
    EXPECT_EQ(sentOnPort1(), (Strings { "SLEEP", "WAKE", "STANDBY", "SHUTDOWN" }));

    panel.loadTargets().setParameter(PanelSetupId::ShutdownString, "", nullptr);
    panel.power().sendShutdownString();
    EXPECT_TRUE(sentOnPort1().empty());
}

TEST_F(PanelViewsTest, AFlipStopsTheSoundUnlessTouchesBeep)
{
    auto* sound = new StoppingSoundManager; // the application's from here
    App::getInstance()->setSoundManager(sound);
    panel.setServices(panelServicesOf(*App::getInstance()));
    // The beep setting lives in a process-wide object, so the value found here is put back at the
    // end for the tests that follow.
    const uint16_t beep = LocalInfo::getInstance()->get(&LocalRecord::singleBeep);
    for (const char* name : { "Home", "Away", "Back" })
        panel.pageStore().addPage(makePage(name));
    LocalInfo::getInstance()->setSingleBeep(0);
    panel.flip("Home", true, false);
    panel.flip("Away", true, false);
    EXPECT_EQ(sound->stops, 2);
    LocalInfo::getInstance()->setSingleBeep(1);
    panel.flip("Back", true, false);
    EXPECT_EQ(sound->stops, 2);
    LocalInfo::getInstance()->setSingleBeep(beep);
    App::getInstance()->setSoundManager(nullptr);
}

TEST_F(PanelViewsTest, VideoWindowsAndMediaFillsFollowFlipsAndMarks)
{
    auto made = makePage("Home");
    auto view = std::make_unique<MediaCountingPageView>(made.get());
    MediaCountingPageView* home = view.get();
    made->setView(std::move(view));
    panel.pageStore().addPage(std::move(made));
    ASSERT_TRUE(panel.flip("Home", true, false));
    EXPECT_EQ(home->placements, 1);
    EXPECT_EQ(home->fills, 1);

    // A drawing pass re-places them only when something marked them.
    panel.views().updateVideoWindows(false);
    panel.views().updateMediaFills(false);
    EXPECT_EQ(home->placements, 1);
    EXPECT_EQ(home->fills, 1);
    panel.markVideoWindowsDirty();
    panel.views().markMediaFillsDirty();
    // The first unforced update after a mark does the work and uses the mark up. The second window
    // update finds none and adds nothing, so the count stops at 2.
    panel.views().updateVideoWindows(false);
    panel.views().updateMediaFills(false);
    panel.views().updateVideoWindows(false);
    EXPECT_EQ(home->placements, 2);
    EXPECT_EQ(home->fills, 2);
    // The graphics engine outlives this page, so the view it was given is taken away before the
    // page dies with the panel.
    GfGraphic::getInstance()->setPageView(nullptr);
}

TEST_F(PanelViewsTest, TheIdlePageWaitsForACalibratedScreen)
{
    panel.pageStore().addPage(makePage("Home"));
    panel.pageStore().addPage(makePage("Screensaver"));
    panel.loadTargets().setParameter(PanelSetupId::PowerUpPage, "Home", nullptr);
    panel.loadTargets().setParameter(PanelSetupId::IdlePage, "Screensaver", nullptr);
    bool calibrated = false;
    panel.setCalibrationCheck([&] { return calibrated; });
    panel.init();
    // init() went to the power-up page, and with the screen uncalibrated idleSleep() leaves it
    // showing. The same call flips to the idle page once the check, which reads the variable by
    // reference, answers true.
    panel.idleSleep();
    EXPECT_EQ(panel.currentPage()->getName(), "Home");
    calibrated = true;
    panel.idleSleep();
    EXPECT_EQ(panel.currentPage()->getName(), "Screensaver");
}

} // namespace
