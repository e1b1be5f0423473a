// The backlight's running time on a driven clock: every hour counts in full
// until the panel first sleeps; from then on only the awake time counts.
#include "base/TimerManager.h"
#include "core/SetupInterface.h"
#include "matrix/MatrixInputManager.h"
#include "settings/LocalInfo.h"
#include "support/ServiceSlot.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

namespace {

class MatrixBulbTime : public SysRootTest {
protected:
    std::unique_ptr<MatrixInputManager> make()
    {
        return std::make_unique<MatrixInputManager>(
            nullptr, settings, setup.ref(), true, timers, [this] { return seconds; });
    }

    // The manager's own: the application's registry holds no setup pages.
    ServiceSlot<SetupInterface> setup;
    TimerManager timers;
    LocalInfo settings;
    int64_t seconds = 10000;
};

TEST_F(MatrixBulbTime, HoursCountInFullBeforeTheFirstSleep)
{
    settings.setLampHours(500);
    auto manager = make();
    EXPECT_EQ(manager->bulbTime(), 500);
    EXPECT_TRUE(manager->isTimerRunning(MatrixInputManager::c_bulbTimer));
    seconds += 3600;
    manager->timerDone(MatrixInputManager::c_bulbTimer);
    seconds += 3600;
    manager->timerDone(MatrixInputManager::c_bulbTimer);
    EXPECT_EQ(manager->bulbTime(), 500 + 7200);
    EXPECT_EQ(settings.get(&LocalRecord::lampHours), 500U + 7200U);
}

TEST_F(MatrixBulbTime, SleepingMinutesDoNotCount)
{
    auto manager = make();
    // The last update fell at minute 0; asleep from minute 10 to minute 40.
    manager->timerDone(MatrixInputManager::c_bulbTimer);
    const int64_t base = manager->bulbTime();
    seconds += 600;
    manager->enableLowPowerMode();
    EXPECT_EQ(manager->gatheredTime(), 600);
    seconds += 1800;
    manager->disableLowPowerMode();
    seconds += 1200;
    manager->timerDone(MatrixInputManager::c_bulbTimer);
    EXPECT_EQ(manager->bulbTime(), base + 1800);
    // Asleep over a whole hour: nothing is added.
    manager->enableLowPowerMode();
    seconds += 3600;
    manager->timerDone(MatrixInputManager::c_bulbTimer);
    EXPECT_EQ(manager->bulbTime(), base + 1800);
}

TEST_F(MatrixBulbTime, OtherTimersAndCommandsWithoutALine)
{
    auto manager = make();
    manager->timerDone(7);
    EXPECT_EQ(manager->bulbTime(), 0);
    EXPECT_FALSE(manager->enableLowPowerMode());
    EXPECT_FALSE(manager->disableLowPowerMode());
    EXPECT_EQ(manager->setVolume(3), 0);
    EXPECT_EQ(manager->readVideoDecoder(1), -1);
    EXPECT_EQ(MatrixInputManager::screenSizeOf(7), 10);
    EXPECT_EQ(MatrixInputManager::screenSizeOf(13), 0);
    EXPECT_EQ(MatrixInputManager::screenSizeOf(200), 0);
}

// Switching off or restarting must not lose the time since the last update.
class MatrixBulbTimeAtTheEnd : public MatrixBulbTime, public ::testing::WithParamInterface<bool> { };

TEST_P(MatrixBulbTimeAtTheEnd, KeepsTheAwakeTimeSinceTheLastUpdate)
{
    auto manager = make();
    manager->enableLowPowerMode();
    manager->disableLowPowerMode();
    seconds += 1200;
    if (GetParam())
        manager->powerOff();
    else
        manager->reboot();
    EXPECT_EQ(manager->bulbTime(), 1200);
    EXPECT_EQ(settings.get(&LocalRecord::lampHours), 1200U);
}

INSTANTIATE_TEST_SUITE_P(Ends, MatrixBulbTimeAtTheEnd, ::testing::Values(true, false),
    [](const auto& info) { return std::string(info.param ? "powerOff" : "reboot"); });

class ProjectInfoWatcher : public SetupInterface {
public:
    void showSetupPage() override { }
    void setupApiUpdateProjectInfo() override { ++refreshes; }
    int refreshes = 0;
};

// The setup's information page shows the running time: each update
// refreshes it on the setup pages the manager was handed.
TEST_F(MatrixBulbTime, EachUpdateRefreshesTheSetupsProjectInformation)
{
    ProjectInfoWatcher pages;
    setup.held = &pages;
    auto manager = make();
    seconds += 3600;
    manager->timerDone(MatrixInputManager::c_bulbTimer);
    EXPECT_EQ(pages.refreshes, 1);
    manager->timerDone(7);
    EXPECT_EQ(pages.refreshes, 1) << "another timer is no update";
    manager.reset();
    setup.held = nullptr;
}

} // namespace
