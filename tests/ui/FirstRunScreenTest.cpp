/*
 * Checks when FirstRunScreen::decide asks for a restart, which it does by returning true, and what
 * it stores on the way. A test prepares a LocalInfo with a first-run marker and a Platform
 * describing the screen, calls decide, then looks at the answer, the record and in places the
 * saved file. The fixture points the data directory into a temporary system root before it creates
 * the LocalInfo, and puts the former directory back once the LocalInfo is gone.
 */
#include "ui/panel/FirstRunScreen.h"

#include "kv/kvSysRoot.h"
#include "settings/LocalInfo.h"
#include "support/TempSysRoot.h"
#include "xml/XmlDataPaths.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FirstRunScreenTest : public SysRootTest {
protected:
    void SetUp() override
    {
        m_previousData = XmlDataPaths::getInstance()->getDataDirectory();
        XmlDataPaths::getInstance()->setRootDirectory(GfString(kvSysPath("/opt/qel")));
        sysroot.write("/opt/qel/user/.keep", "");
        local = std::make_unique<LocalInfo>();
        platform.width = 800;
        platform.height = 480;
        platform.refresh = 60;
        platform.description = "WVGA";
        platform.touchWidth = 4096;
        platform.touchHeight = 4096;
    }
    void TearDown() override
    {
        local.reset();
        XmlDataPaths::getInstance()->setDataDirectory(m_previousData);
    }
    // The stored mode is the platform's already.
    void storeMatchingMode()
    {
        local->setScreen(platform.width, platform.height, platform.refresh, platform.description.c_str());
        // Contrast is part of the match: with 50 instead of 60 and a marker of 1, decide asks for
        // a restart.
        local->setContrast(60);
    }

    std::unique_ptr<LocalInfo> local;
    FirstRunScreen::Platform platform;
    GfString m_previousData;
};

TEST_F(FirstRunScreenTest, NoFirstRunChangesNothing)
{
    local->setFirstRun(0);
    // The width differs from the stored one, yet it is not copied, because a marker of 0 leaves
    // the record alone.
    platform.width = 1234;
    EXPECT_FALSE(FirstRunScreen::decide(*local, platform, true));
    EXPECT_NE(local->get(&LocalRecord::screenWidth), 1234);
}

TEST_F(FirstRunScreenTest, MatchingModeGoesOnAndClearsTheMarker)
{
    storeMatchingMode();
    // Brightness is reset from 10 to 80, but that does not count as a changed mode, so no restart
    // follows.
    local->setBrightness(10);
    local->setFirstRun(2);
    EXPECT_FALSE(FirstRunScreen::decide(*local, platform, true));
    EXPECT_EQ(local->get(&LocalRecord::firstRun), 0u);
    EXPECT_EQ(local->get(&LocalRecord::brightness), 80);
    EXPECT_EQ(local->get(&LocalRecord::touchWidth), 4096);
    EXPECT_TRUE(sysroot.read("/opt/qel/local.leq").find("firstRun") != std::string::npos);
}

TEST_F(FirstRunScreenTest, ChangedModeRestarts)
{
    local->setFirstRun(2);
    platform.width = 1234;
    EXPECT_TRUE(FirstRunScreen::decide(*local, platform, true));
    EXPECT_EQ(local->get(&LocalRecord::screenWidth), 1234);
    // The record has been saved by the time the restart is asked for, so the new width is not lost
    // with it.
    EXPECT_FALSE(local->isDirty());
}

TEST_F(FirstRunScreenTest, DefaultsOfAnUnreadableFileGoOnWithoutARestart)
{
    local->setFileUnreadable(true);
    platform.width = 1234;
    EXPECT_FALSE(FirstRunScreen::decide(*local, platform, true));
    EXPECT_EQ(local->get(&LocalRecord::screenWidth), 1234) << "the screen is still taken from the platform";
    EXPECT_EQ(local->get(&LocalRecord::firstRun), 0u);
    EXPECT_NE(sysroot.read("/opt/qel/local.leq").find("<screenWidth>1234</screenWidth>"), std::string::npos)
        << "the good save replaces the damaged file";
}

TEST_F(FirstRunScreenTest, FirstRunOneRestartsForAnotherContrast)
{
    storeMatchingMode();
    local->setContrast(50);
    local->setFirstRun(1);
    EXPECT_TRUE(FirstRunScreen::decide(*local, platform, true));
    EXPECT_EQ(local->get(&LocalRecord::contrast), 60);
}

TEST_F(FirstRunScreenTest, AStartAfterAFailedOneGoesOn)
{
    local->setFirstRun(2);
    platform.width = 1234;
    // The inputs are those of ChangedModeRestarts except for the last argument. With false there
    // is no restart, but the new width is still stored.
    EXPECT_FALSE(FirstRunScreen::decide(*local, platform, false));
    EXPECT_EQ(local->get(&LocalRecord::screenWidth), 1234);
}

// Were the marker lost, every start would see a first run again.
TEST_F(FirstRunScreenTest, AMarkerThatCannotBeSavedNeverRestarts)
{
    local->setFirstRun(2);
    platform.width = 1234;
    // This directory does not exist, so the save fails and the record stays dirty. The same marker
    // and width do lead to a restart when the save works.
    XmlDataPaths::getInstance()->setDataDirectory(GfString(kvSysPath("/missing/user")));
    EXPECT_FALSE(FirstRunScreen::decide(*local, platform, true));
    EXPECT_TRUE(local->isDirty());
}

} // namespace
