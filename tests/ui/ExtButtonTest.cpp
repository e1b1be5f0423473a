// The hard buttons of a project read from its external-button file by the
// real loader, pushed and released as the sensor link and the keys report
// them: what reaches the master's channels, the LEDs, the hold time and the
// keypad mode.
#include "ui/widgets/ExtButton.h"
#include "base/TimerManager.h"
#include "event/ChannelDispatcher.h"
#include "event/Router.h"
#include "event/SensorEvent.h"
#include "loader/XmlFileLoader.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "support/FakePhal.h"
#include "support/TempSysRoot.h"
#include "support/TestTimers.h"
#include "ui/panel/ExtButtonManager.h"
#include "ui/panel/KeyboardRouter.h"
#include "ui/panel/Panel.h"
#include "ui/views/ButtonView.h"
#include "ui/views/ExtButtonView.h"
#include "ui/views/PageView.h"
#include "ui/views/PopupView.h"

#include "TouchProjectSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Hard button 1 on channel 31 and button 7 on channel 23 in the default set;
// the page "Touch" has its own button 1 on channel 41.
const char c_external[] = R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <externalButtons>
    <page>
      <button><bi>1</bi><cp>1</cp><ch>31</ch><fb>channel</fb></button>
      <button><bi>7</bi><cp>1</cp><ch>23</ch><fb>channel</fb></button>
      <button><bi>61</bi><cp>1</cp><ch>99</ch></button>
    </page>
  </externalButtons>
</root>
)";

class ChannelLog : public Router {
public:
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification*) override
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(std::to_string(port) + ":" + std::to_string(channel) + (state ? " on" : " off"));
    }
    Strings take()
    {
        std::lock_guard lock(m_mutex);
        Strings out;
        out.swap(m_seen);
        return out;
    }

private:
    std::mutex m_mutex;
    Strings m_seen;
};

class CountingSleep : public SleepManager {
public:
    void suspendSleep(suspendPriority) override { ++held; }
    void resumeSleep(suspendPriority) override { --held; }
    int held = 0;
};

// A board with hard buttons: button 7 has a hold time of 0.5 s; in keypad
// mode each button sends channel 100 + its number.
class HardButtonPhal : public FakePhal {
public:
    int getExternalButtonHoldTime(int button) override { return button == 7 ? 5 : 0; }
    int externalButtonChannel(int button) override { return 100 + button; }
    void doExternalButtonHoldAction(int button) override { actions.push_back("hold " + std::to_string(button)); }
    void doExternalButtonMomentaryAction(int button) override
    {
        actions.push_back("momentary " + std::to_string(button));
    }
    Strings actions;
};

Strings g_leds;

void recordLed(int id, int onTime, int, int, int)
{
    g_leds.push_back(std::to_string(id) + (onTime ? " on" : " off"));
}

class ExtButtonTest : public SysRootTest {
protected:
    void SetUp() override
    {
        uitest::prepareTouchProject(sysroot);
        std::ofstream(sysroot.path("/opt/qel/user/touch/external.leq")) << c_external;
        phal.m_sleep = &sleep;
        PHALKeeper::getInstance()->setPhal(&phal);
        ButtonView::install();
        PageView::install();
        PopupView::install();
        ButtonView::setTimerManager(timers.manager());
        ExtButtonView::setLedControl(recordLed);
        g_leds.clear();
        panel = std::make_unique<Panel>(timers.manager());
        XmlFileLoader::getInstance()->setTargets(&panel->loadTargets());
        ASSERT_TRUE(XmlFileLoader::getInstance()->loadProjectFiles());
        panel->init();
        ChannelDispatcher::getInstance()->registerRouter(&channels, 1);
        ChannelDispatcher::getInstance()->registerRouter(&channels, 0);
    }
    void TearDown() override
    {
        ChannelDispatcher::getInstance()->unregisterRouter(&channels, 1);
        ChannelDispatcher::getInstance()->unregisterRouter(&channels, 0);
        XmlFileLoader::getInstance()->setTargets(nullptr);
        panel.reset();
        ExtButtonView::setLedControl(nullptr);
        uitest::releaseTouchProject();
        PHALKeeper::getInstance()->setPhal(nullptr);
    }
    void push(int number)
    {
        SensorEvent event(Event::ExtButtonPress, static_cast<uint16_t>(number), 1);
        panel->event(&event);
    }
    void release(int number)
    {
        SensorEvent event(Event::ExtButtonRelease, static_cast<uint16_t>(number), 1);
        panel->event(&event);
    }

    TestTimers timers;
    CountingSleep sleep;
    HardButtonPhal phal;
    ChannelLog channels;
    std::unique_ptr<Panel> panel;
};

TEST_F(ExtButtonTest, PushAndReleaseReachTheMasterAsTheButtonsChannel)
{
    ExtButtonManager* manager = panel->input().extButtonManager();
    ASSERT_NE(manager->current(1), nullptr);
    EXPECT_EQ(manager->current(61), nullptr);
    push(1);
    release(1);
    EXPECT_EQ(channels.take(), (Strings { "1:31 on", "1:31 off" }));
    // Number 0 acts as number 1; 61 is ignored.
    push(0);
    release(0);
    push(61);
    release(61);
    EXPECT_EQ(channels.take(), (Strings { "1:31 on", "1:31 off" }));
    EXPECT_EQ(sleep.held, 0);
}

TEST_F(ExtButtonTest, FeedbackSwitchesTheLed)
{
    // The views went on screen at start-up, with their LEDs off.
    EXPECT_EQ(g_leds, (Strings { "1 off", "7 off" }));
    g_leds.clear();
    panel->input().extButtonManager()->current(1)->channelState(1, 31, 1);
    ASSERT_FALSE(g_leds.empty());
    EXPECT_EQ(g_leds.back(), "1 on");
}

TEST_F(ExtButtonTest, TwoButtonsHoldSleepOnceAndTheReleaseGoesToTheLastPushed)
{
    push(1);
    EXPECT_EQ(sleep.held, 1);
    push(8); // no function: counted, nothing sent
    EXPECT_EQ(sleep.held, 1);
    release(8);
    EXPECT_EQ(sleep.held, 1);
    release(1);
    EXPECT_EQ(sleep.held, 0);
    // A stray release lets go of nothing it did not hold.
    release(1);
    EXPECT_EQ(sleep.held, 0);
}

TEST_F(ExtButtonTest, HoldTimeDecidesBetweenTheHoldActionAndALatePush)
{
    // Released early: the momentary action, then the push and the release.
    push(7);
    EXPECT_TRUE(channels.take().empty());
    release(7);
    EXPECT_EQ(phal.actions, (Strings { "momentary 7" }));
    EXPECT_EQ(channels.take(), (Strings { "1:23 on", "1:23 off" }));
    // Held: the hold action, and the button sees only its release.
    push(7);
    timers.advance(500);
    EXPECT_EQ(phal.actions, (Strings { "momentary 7", "hold 7" }));
    release(7);
    EXPECT_EQ(channels.take(), (Strings { "1:23 off" }));
}

TEST_F(ExtButtonTest, KeypadModeSendsPlainChannelsOnPortZero)
{
    KeyboardRouter& router = panel->keyboard().router();
    router.setKeypadQuery([] { return true; });
    router.setKeypadFocus(true);
    push(1);
    release(1);
    router.setKeypadFocus(false);
    EXPECT_EQ(channels.take(), (Strings { "0:101 on", "0:101 off" }));
}

} // namespace
