/*
 * Drives a Panel through its load targets, as the project loader does, and checks what arrives in
 * its setup, its resources, the channel dispatcher and the project info. Further tests run the
 * screen check at start against a fake platform, and the last ones check the text helpers of
 * PanelText, which need no panel. Several of the objects reached are shared by the whole program,
 * so tests that change the port count, the platform or the data directory put the old value back.
 */
#include "ui/panel/Panel.h"
#include "ui/panel/PanelText.h"

#include "base/TimerManager.h"
#include "event/ChannelDispatcher.h"
#include "event/MouseEvent.h"
#include "graphics/GfGraphic.h"
#include "kv/kvSysRoot.h"
#include "loader/XmlProjectParser.h"
#include "phal/PHALKeeper.h"
#include "resources/ProjectInfo.h"
#include "settings/LocalInfo.h"
#include "support/FakePhal.h"
#include "support/TempSysRoot.h"
#include "ui/subpages/SubpageGroup.h"
#include "xml/XmlDataPaths.h"

#include <gtest/gtest.h>

namespace {

namespace tag = PanelSetupId;

// Time stands still for the timers, so none comes due during a test. The tests ask whether a timer
// is running instead of waiting for it.
uint64_t stillClock()
{
    return 1000;
}

class PanelTest : public SysRootTest {
protected:
    // Declared before the panel, which is built with it: members are destroyed in reverse order,
    // so the timers outlive the panel.
    TimerManager timers { stillClock };
    Panel panel { timers };
};

TEST_F(PanelTest, SettingsReachTheDispatchersAndTheProjectInfo)
{
    ChannelDispatcher* channels = ChannelDispatcher::getInstance();
    // The dispatcher is shared with other tests, so its port count is kept here and restored at
    // the end.
    const uint16_t ports = channels->getPortCount();
    panel.loadTargets().setParameter(tag::PortCount, "0", nullptr);
    // The dispatcher gets the count after it was limited, 1, and not the 0 of the text.
    EXPECT_EQ(channels->getPortCount(), 1);
    EXPECT_EQ(panel.setup().portCount, 1u);
    panel.loadTargets().setParameter(tag::BuildNumber, "b42", nullptr);
    EXPECT_EQ(ProjectInfo::getInstance()->buildNumber, "b42");
    channels->setPortCount(ports);
}

TEST_F(PanelTest, UserIrPortsFromTheProjectFile)
{
    // Slots of the project file start at 1, so 0 and -1 are refused. Slot 3 is read back at index
    // 2.
    EXPECT_FALSE(panel.loadTargets().setUserIrPort(0, 3));
    EXPECT_FALSE(panel.loadTargets().setUserIrPort(-1, 3));
    EXPECT_TRUE(panel.loadTargets().setUserIrPort(3, 9));
    EXPECT_EQ(panel.setup().getIrPort(2), 9u);
}

TEST_F(PanelTest, ResourcesByNameAndSubpageSets)
{
    ProjectResourceRecord record;
    record.elements.push_back(XmlElementRecord::from(1, "camera", nullptr));
    panel.loadTargets().addResource(record);
    // A second resource of the same name doesn't add to the count, and the record without elements
    // has no name and is left out. Three calls therefore give a count of 1.
    panel.loadTargets().addResource(record);
    panel.loadTargets().addResource(ProjectResourceRecord {});
    EXPECT_TRUE(panel.resources().has("camera"));
    EXPECT_FALSE(panel.resources().has(""));
    EXPECT_EQ(panel.resources().count(), 1u);

    SubpageGroupRecord group;
    group.id = 7;
    group.name = "first";
    panel.loadTargets().addSubpageGroup(group);
    group.name = "second";
    // A group with an id already present replaces the earlier one, so id 7 answers with "second".
    panel.loadTargets().addSubpageGroup(group);
    ASSERT_NE(panel.resources().subpageGroup(7), nullptr);
    EXPECT_EQ(panel.resources().subpageGroup(7)->getName(), "second");
    EXPECT_EQ(panel.resources().subpageGroup(8), nullptr);
}

TEST_F(PanelTest, TheModelsSeeTheProjectsScreenAndMarqueeSpeed)
{
    ModelPanelInterface& models = panel;
    // Until the project gives a screen width, the models get the width of the graphics.
    EXPECT_EQ(models.screenWidth(), GfGraphic::getInstance()->getWidth());
    panel.loadTargets().setParameter(tag::ScreenWidth, "1280", nullptr);
    panel.loadTargets().setParameter(tag::ScreenHeight, "800", nullptr);
    panel.loadTargets().setParameter(tag::MarqueeSpeed, "3", nullptr);
    EXPECT_EQ(models.screenWidth(), 1280);
    EXPECT_EQ(models.screenHeight(), 800);
    EXPECT_EQ(models.marqueeSpeed(), 3);
    models.markVideoWindowsDirty();
    EXPECT_TRUE(panel.views().takeVideoWindowsDirty());
    // Taking the mark also clears it, so a second call without a new mark gives false.
    EXPECT_FALSE(panel.views().takeVideoWindowsDirty());
}

TEST_F(PanelTest, TheLoaderFindsThePanelAsItsProjectReceiver)
{
    XmlLoadTargets& targets = panel.loadTargets();
    // The loader asks its general targets for a project receiver, and the panel's targets must
    // answer with themselves.
    EXPECT_EQ(targets.projectPanel(), &panel.loadTargets());
    EXPECT_EQ(targets.passcode(), panel.passcode());
}

TEST_F(PanelTest, CheckScreenWithoutAPlatformOnlyLogs)
{
    PHAL* previous = PHALKeeper::getInstance()->phal();
    // With no platform there is no mode to compare. The check must then neither restart nor start
    // the tick timer.
    PHALKeeper::getInstance()->setPhal(nullptr);
    bool restarted = false;
    panel.setRestartAction([&] { restarted = true; });
    panel.checkScreen(true);
    EXPECT_FALSE(restarted);
    EXPECT_FALSE(timers.isTimerRunning(&panel.power(), PanelPower::c_tickTimerId));
    PHALKeeper::getInstance()->setPhal(previous);
}

// A platform of 800x480 at 60 Hz, and the settings under the test's root.
class PanelScreenTest : public PanelTest {
protected:
    void SetUp() override
    {
        // Read before the root is moved, because TearDown() has to restore the directory that was
        // in use earlier.
        m_previousData = XmlDataPaths::getInstance()->getDataDirectory();
        XmlDataPaths::getInstance()->setRootDirectory(GfString(kvSysPath("/opt/qel")));
        sysroot.write("/opt/qel/user/.keep", "");
        m_previousPhal = PHALKeeper::getInstance()->phal();
        PHALKeeper::getInstance()->setPhal(&phal);
        panel.setRestartAction([this] { ++restarts; });
    }
    void TearDown() override
    {
        // The tests store 2 here, and a later test would otherwise begin as a first run.
        LocalInfo::getInstance()->setFirstRun(0);
        // phal is a member of the fixture, so the keeper must let go of it before the fixture is
        // destroyed.
        PHALKeeper::getInstance()->setPhal(m_previousPhal);
        XmlDataPaths::getInstance()->setDataDirectory(m_previousData);
    }

    FakePhal phal;
    int restarts = 0;
    GfString m_previousData;
    PHAL* m_previousPhal = nullptr;
};

TEST_F(PanelScreenTest, AChangedModeOnTheFirstRunRestarts)
{
    // The stored mode of 1, 1, 1 can't match the platform's 800x480 at 60 Hz, so the check finds a
    // change.
    LocalInfo::getInstance()->setScreen(1, 1, 1, nullptr);
    LocalInfo::getInstance()->setFirstRun(2);
    panel.checkScreen(true);
    EXPECT_EQ(restarts, 1);
    // On the way to a restart the tick is not started.
    EXPECT_FALSE(timers.isTimerRunning(&panel.power(), PanelPower::c_tickTimerId));
}

TEST_F(PanelScreenTest, AStartAfterAFailedOneGoesOnAndStartsTheTick)
{
    LocalInfo::getInstance()->setScreen(1, 1, 1, nullptr);
    LocalInfo::getInstance()->setFirstRun(2);
    // The settings are the same as in the test before; just the argument differs. With false the
    // new mode is stored, as the width of 800 shows, but the panel goes on without a restart and
    // starts its tick.
    panel.checkScreen(false);
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(LocalInfo::getInstance()->get(&LocalRecord::screenWidth), 800);
    EXPECT_TRUE(timers.isTimerRunning(&panel.power(), PanelPower::c_tickTimerId));
}

} // namespace

namespace {

struct OnOffRow {
    const char* name;
    const char* text;
    // 0 for off, 1 for once, 2 for on and -1 for any other text.
    int expected;
};

class OnOffOnceTest : public ::testing::TestWithParam<OnOffRow> { };

TEST_P(OnOffOnceTest, WordsWithoutRegardToCase)
{
    EXPECT_EQ(PanelText::parseOnOffOnce(GetParam().text), GetParam().expected);
}

// The whole word has to match: "online" begins with "on" and still gives -1, as does an empty
// text.
INSTANTIATE_TEST_SUITE_P(Rows, OnOffOnceTest,
    ::testing::Values(OnOffRow { "OnceInCapitals", "ONCE", 1 }, OnOffRow { "CapitalOn", "On", 2 },
        OnOffRow { "Off", "off", 0 }, OnOffRow { "LongerThanOn", "online", -1 }, OnOffRow { "Empty", "", -1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PanelTextTest, ButtonTextCommands)
{
    // The number follows the command's own dash, then a fixed 0 and the text. With an empty text
    // the last comma stays.
    EXPECT_EQ(PanelText::buttonTextCommand("^TXT-", 494, "Lights"), "^TXT-494,0,Lights");
    EXPECT_EQ(PanelText::buttonTextCommand("^BAT-", 7, ""), "^BAT-7,0,");
}

TEST(PanelTextTest, MouseEventReports)
{
    GfString report;
    // The report ends with the x and y of the point. The event's last argument decides whether
    // there is a report at all: 4 and 2 give one, while 3 gives none, although that event is a
    // press like the first.
    EXPECT_TRUE(PanelText::mouseEventReport(MouseEvent(Event::MousePress, EventPoint { 10, 20, 0 }, 4), report));
    EXPECT_EQ(report, "MER-1,1,10,20");
    EXPECT_TRUE(PanelText::mouseEventReport(MouseEvent(Event::MouseRelease, EventPoint { 3, 4, 0 }, 2), report));
    EXPECT_EQ(report, "MER-2,0,3,4");
    EXPECT_FALSE(PanelText::mouseEventReport(MouseEvent(Event::MousePress, EventPoint {}, 3), report));
}

} // namespace
