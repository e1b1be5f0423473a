// The i.MX platform's construction, initialisation and run-time services.
#include "support/ImxPhalFixture.h"

#include "base/ThreadInfo.h"
#include "graphics/GfImage.h"
#include "imx/C2dImageFactory.h"
#include "kv/WdMonitorClient.h"
#include "phal/SleepManager.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace imxphaltest;

namespace {

struct BoardRow {
    const char* name;
    int board;
    const char* rotate; // null: no parameter
    int rotation;
    int display;
    int touch;
    int screenWidth;
    int screenHeight;
    int touchWidth;
    int touchHeight;
    bool sensors;
    bool leds;
};

class ImxPhalBoards : public ImxPhalTest, public ::testing::WithParamInterface<BoardRow> { };

TEST_P(ImxPhalBoards, RotationResolutionAndCapabilitiesFollowTheBoard)
{
    const BoardRow& row = GetParam();
    setBoard(row.board);
    IMXPHAL& p = make();
    if (row.rotate) {
        ASSERT_EQ(p.getNvData()->setNv("rotate", row.rotate), 0);
    }
    p.init();

    EXPECT_EQ(p.getRotation(), row.rotation);
    EXPECT_EQ(p.getDisplayRotation(), row.display);
    EXPECT_EQ(p.getTouchRotation(), row.touch);
    int w = 0, h = 0, r = 0;
    p.updateScreenResolution(&w, &h, &r);
    EXPECT_EQ(w, row.screenWidth);
    EXPECT_EQ(h, row.screenHeight);
    EXPECT_EQ(r, 60);
    p.verifyTouchResolution(&w, &h);
    EXPECT_EQ(w, row.touchWidth);
    EXPECT_EQ(h, row.touchHeight);
    EXPECT_EQ(p.hasLightSensor(), row.sensors);
    EXPECT_EQ(p.hasSerialSensorBoard(), row.sensors);
    EXPECT_EQ(services.log.has("createSensorLink /dev/ttymxc1"), row.sensors);
    // The sensor board's version becomes the identity; others keep "N/A".
    EXPECT_STREQ(p.getIdentityString(), row.sensors ? "v2.7.31" : "N/A");

    // LEDs: on boards that have them init turned both off.
    EXPECT_EQ(sysroot.read(IMXPHAL::c_led0GpioPath), row.leds ? "0" : "");
    p.setExternalLedState(0, 0, 0, 1);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_led0GpioPath), row.leds ? "1" : "");
}

INSTANTIATE_TEST_SUITE_P(Rows, ImxPhalBoards,
    ::testing::Values(
        BoardRow { "Board5Rotated90TurnsTheDisplayTo270", 5, "90", 90, 270, 90, 1280, 800, 800, 480, true, false },
        BoardRow { "Board13At180KeepsTheUprightPair", 13, "180", 180, 180, 0, 1024, 600, 1024, 600, false, true },
        BoardRow { "Board13At270TurnsBoth", 13, "270", 270, 270, 270, 1024, 600, 1024, 600, false, true },
        BoardRow { "Board0With45FallsBackToUpright", 0, "45", 0, 180, 0, 1920, 800, 800, 480, true, false },
        BoardRow { "Board8WithTextRotationIsUpright", 8, "abc", 0, 0, 0, 480, 800, 800, 480, true, true },
        BoardRow { "Board10WithoutParameter", 10, nullptr, 0, 0, 0, 1280, 800, 1280, 800, false, true },
        BoardRow { "UnknownBoardTakesTheRotationAsItIs", 17, "90", 90, 90, 90, 800, 480, 800, 480, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImxPhalTest, ConstructionInstallsTheBlitterFactoryAndThreadStacks)
{
    make();
    EXPECT_NE(dynamic_cast<C2dImageFactory*>(GfImage::getFactory()), nullptr);
    const ThreadOption& phalThread = ThreadInfo::instance()->getOption("PHAL");
    EXPECT_EQ(phalThread.priority(), -1);
    EXPECT_EQ(phalThread.stackSize(), 120000u);
    EXPECT_EQ(ThreadInfo::instance()->getOption("TelnetCleanup").stackSize(), 10000u);
    EXPECT_EQ(ThreadInfo::instance()->getOption("VORPTCPRx").stackSize(), 200000u);
    EXPECT_TRUE(services.log.has("createTelnetKeeper"));
    phal.reset();
    EXPECT_EQ(dynamic_cast<C2dImageFactory*>(GfImage::getFactory()), nullptr)
        << "no image may be made by a released blitter";
}

TEST_F(ImxPhalTest, InitBuildsTheServicesInOrderAndStartsTheMonitor)
{
    setBoard(4); // sensor board and camera
    services.cameraEnabled = true;
    IMXPHAL& p = make();
    p.init();
    const char* order[] = { "createSound", "createRemoteDesktop", "createInputManager", "registerMediaManager",
        "createSetup", "registerSip", "createVideocom", "initTelnetKeeper", "createPictureView", "startTouch",
        "createSensorLink /dev/ttymxc1", "installVideoCard", "switchCameraBus" };
    int last = -1;
    for (const char* call : order) {
        int at = services.log.indexOf(call);
        EXPECT_GT(at, last) << call;
        last = at;
    }
    EXPECT_EQ(sysroot.read(IMXPHAL::c_bootProgressPath), "stop");
    ASSERT_EQ(p.getNetworkInterfaces().size(), 1u);
    EXPECT_STREQ(p.getNetworkInterfaces()[0]->getName(), p.getWiredInterfaceName());
    EXPECT_EQ(p.waitForRun(), 0);
    EXPECT_TRUE(waitFor([&] { return services.log.has("startVideoCards"); }));
    phal.reset();
    EXPECT_EQ(services.log.count("deleteServices"), 1);
    EXPECT_EQ(lines.with("Phal dtor complete").size(), 1u);
}

TEST_F(ImxPhalTest, TouchTuningIsWrittenOnlyForFourNumbersLeadingAbove0)
{
    struct Case {
        const char* value;
        bool written;
    };
    for (Case c : { Case { "12 0x20 030 4", true }, Case { "0 1 2 3", false }, Case { "1 2 3", false } }) {
        IMXPHAL& p = make();
        sysroot.write(IMXPHAL::c_touchTuningPath, "");
        ASSERT_EQ(p.getNvData()->setNv("rTouch", c.value), 0);
        p.init();
        EXPECT_EQ(sysroot.read(IMXPHAL::c_touchTuningPath), c.written ? std::string(c.value) + "\n" : "") << c.value;
        phal.reset();
    }
}

struct BacklightRow {
    const char* name;
    int level;
    const char* written;
};

class ImxPhalBacklight : public ImxPhalTest, public ::testing::WithParamInterface<BacklightRow> { };

TEST_P(ImxPhalBacklight, ScreenOnScalesTheLevelWithAFloorOf4)
{
    host.m_brightness = GetParam().level;
    IMXPHAL& p = make();
    p.screenOn();
    EXPECT_EQ(sysroot.read(IMXPHAL::c_backlightPath), GetParam().written);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_displayGpioPath), "1");
    EXPECT_TRUE(services.log.has("setSensorLowPower 0"));
    EXPECT_TRUE(services.log.has("suspendPeriodicChecks 0"));
}

INSTANTIATE_TEST_SUITE_P(Levels, ImxPhalBacklight,
    ::testing::Values(BacklightRow { "Level0", 0, "4" }, BacklightRow { "Level1", 1, "4" },
        BacklightRow { "Level2", 2, "5" }, BacklightRow { "Level50", 50, "127" },
        BacklightRow { "Level100", 100, "255" }, BacklightRow { "LevelAbove100IsFull", 150, "255" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImxPhalTest, BacklightLevelsWhileTheScreenIsOffAreNeitherWrittenNorKept)
{
    IMXPHAL& p = make();
    p.screenOff(false);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_backlightPath), "0");
    EXPECT_EQ(sysroot.read(IMXPHAL::c_displayGpioPath), "0");
    EXPECT_TRUE(services.log.has("suspendPeriodicChecks 1"));
    EXPECT_TRUE(p.setBacklightBrightness(60));
    EXPECT_EQ(sysroot.read(IMXPHAL::c_backlightPath), "0");
    EXPECT_NE(p.getBrightness(), 60u);

    host.m_brightness = 30;
    p.screenOn();
    EXPECT_TRUE(p.setBacklightBrightness(60));
    EXPECT_EQ(sysroot.read(IMXPHAL::c_backlightPath), "153");
    EXPECT_EQ(p.getBrightness(), 60u);
    EXPECT_TRUE(p.setBacklightBrightness(250));
    EXPECT_EQ(sysroot.read(IMXPHAL::c_backlightPath), "255");
}

TEST_F(ImxPhalTest, ALoweredLiftPanelKeepsItsScreenDark)
{
    setBoard(14);
    services.raised = false;
    IMXPHAL& p = make();
    p.screenOn();
    EXPECT_EQ(sysroot.read(IMXPHAL::c_backlightPath), "");
    EXPECT_EQ(lines.with("Bypassing since panel is in Lowered Position").size(), 1u);
}

TEST_F(ImxPhalTest, OnTaveloSBoardsOneOfLeds0And2LightsAtATime)
{
    setBoard(13);
    IMXPHAL& p = make();
    p.setExternalLedState(2, 0, 0, 1);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_led2GpioPath), "1");
    p.setExternalLedState(0, 0, 0, 1);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_led0GpioPath), "1");
    EXPECT_EQ(sysroot.read(IMXPHAL::c_led2GpioPath), "0");
    p.setExternalLedState(3, 0, 0, 1);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_led0GpioPath), "1");
    EXPECT_EQ(sysroot.read(IMXPHAL::c_led2GpioPath), "1");
    p.setExternalLedState(3, 0, 0, 0);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_led0GpioPath), "0");
    EXPECT_EQ(sysroot.read(IMXPHAL::c_led2GpioPath), "0");
    p.setExternalLedState(1, 77, 0, 4);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_secondBacklightPath), "77");

    p.setExternalLedState(4, 1, 0, 1);
    EXPECT_EQ(lines.with("Invalid LED Id: 4").size(), 2u) << "logged and printed";
    EXPECT_EQ(sysroot.read(IMXPHAL::c_led0GpioPath), "0");
}

TEST_F(ImxPhalTest, ABoardWithoutLedsWritesNoLedFile)
{
    setBoard(9);
    IMXPHAL& p = make();
    p.setExternalLedState(0, 0, 0, 1);
    p.setExternalLedState(4, 0, 0, 1);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_led0GpioPath), "");
    EXPECT_TRUE(lines.with("Invalid LED Id").empty());
}

TEST_F(ImxPhalTest, UiRotationIsKeptUntilTheEndAndThenStored)
{
    IMXPHAL& p = make();
    p.setRotation(180);
    p.setRotation(270);
    char value[33] = "";
    EXPECT_EQ(p.getNvData()->getNv("rotate", value, 32), 0) << "not before the end";
    phal.reset();
    IMXPHAL& again = make();
    again.init();
    EXPECT_EQ(again.getRotation(), 270);
    again.setRotation(180); // not one of the panel's rotations: kept as upright
    phal.reset();
    IMXPHAL& third = make();
    third.init();
    EXPECT_EQ(third.getRotation(), 0);
}

TEST_F(ImxPhalTest, TheCameraOfRotatableBoardsNeedsAnUprightPanel)
{
    setBoard(3);
    IMXPHAL& p = make();
    ASSERT_EQ(p.getNvData()->setNv("rotate", "180"), 0);
    p.init();
    EXPECT_TRUE(p.hasCamera());
    EXPECT_TRUE(p.supportsVideoCom());
    phal.reset();
    IMXPHAL& turned = make();
    ASSERT_EQ(turned.getNvData()->setNv("rotate", "90"), 0);
    turned.init();
    EXPECT_FALSE(turned.hasCamera());
}

TEST_F(ImxPhalTest, ANewScreenSizeIsStoredAndRestartsTheProgramOnce)
{
    services.storedWidth = 800;
    services.storedHeight = 480;
    services.storedRefresh = 60;
    IMXPHAL& p = make();
    int w, h, r;
    p.updateScreenResolution(&w, &h, &r);
    EXPECT_TRUE(services.log.has("storeScreen 1024x600x60"));
    EXPECT_EQ(services.log.count("exit Updating Screen Resolution"), 1);
    EXPECT_EQ(p.getBrightness(), 65u);
    p.updateScreenResolution(&w, &h, &r);
    EXPECT_EQ(services.log.count("exit Updating Screen Resolution"), 1) << "the second start finds them equal";
}

TEST_F(ImxPhalTest, SensorCommandsGoToTheSensorLinkOnly)
{
    setBoard(6);
    IMXPHAL& p = make();
    EXPECT_EQ(p.nfcEnable(true), 0) << "no link before init";
    EXPECT_FALSE(p.sensorsetDebugLed(1)) << "no link before init";
    p.init();
    EXPECT_EQ(p.nfcEnable(true), 1);
    EXPECT_TRUE(p.sensorsetDebugLed(3));
    EXPECT_TRUE(services.log.has("sensor.send N1"));
    EXPECT_TRUE(services.log.has("sensor.send D3"));
    int major = 0, minor = 0, build = 0;
    EXPECT_TRUE(p.sensorGetVersion(&major, &minor, &build));
    EXPECT_EQ(major * 10000 + minor * 100 + build, 20731);
}

TEST_F(ImxPhalTest, VariantAndBannerAndTouchSwitch)
{
    IMXPHAL& p = make();
    EXPECT_EQ(p.getVariant(), "not set");
    EXPECT_EQ(p.setVariant("tabletop-model"), 0);
    EXPECT_EQ(p.getVariant(), "tableto");

    sysroot.write("/opt/etc/motd.secure", "secure\n");
    sysroot.write("/opt/etc/motd.standard", "standard\n");
    sysroot.write(IMXPHAL::c_motdPath, "old\n");
    EXPECT_EQ(p.setLoginBanner(1), 0);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_motdPath), "secure\n");
    EXPECT_EQ(p.setLoginBanner(2), -1) << "no such banner";
    EXPECT_FALSE(sysroot.exists(IMXPHAL::c_motdPath));

    p.enableDisableTouch(false);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_touchDisablePath), "1");
    p.enableDisableTouch(true);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_touchDisablePath), "0");
}

// The monitor loop at a thousandth of its pace: a 5 ms step.
TEST_F(ImxPhalTest, TheMonitorDrawsEveryTenthStepAndAnnouncesDevicesWithoutRunningUdev)
{
    fastTime(0.001);
    setBoard(6); // not TaveloS: the touch controllers' self tests are started
    // A watchdog's FIFO, read by the test.
    std::string fifo = sysroot.path("/tmp/WdMonitorPipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int watchdog = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(watchdog, 0);
    IMXPHAL& p = make();
    auto started = std::chrono::steady_clock::now();
    p.init();
    ASSERT_TRUE(waitFor([&] { return services.passes().size() >= 3; }));
    auto passes = services.passes();
    // About 50 nominal seconds to the first pass, then a pass every ten steps.
    EXPECT_GE(passes[0] - started, std::chrono::milliseconds(40));
    EXPECT_GE(passes[1] - passes[0], std::chrono::milliseconds(40));
    EXPECT_EQ(sysroot.read("/sys/bus/i2c/devices/2-004b/self_test"), "254");

    Logger::Instance()->Enable("input");
    services.drawingCompletes = false;
    EXPECT_TRUE(waitFor([&] { return !lines.with("Phal Monitor didn't update?").empty(); }));
    phal.reset();
    EXPECT_FALSE(lines.with(" IMXPHAL::run exiting").empty());
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(watchdog, buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    ::close(watchdog);
    // Old clients cleared, the monitor registered, kicked after a pass and
    // deregistered at the end.
    EXPECT_NE(said.find(" clearMon 60"), std::string::npos) << said;
    EXPECT_NE(said.find("\nE "), std::string::npos) << said;
    size_t registered = said.find(" IMXPhalMonitor 600");
    ASSERT_NE(registered, std::string::npos) << said;
    // The key is random and may itself end in "A": the line's start counts.
    size_t lineStart = said.rfind('\n', registered);
    size_t keyStart = (lineStart == std::string::npos ? 0 : lineStart + 1) + 2;
    std::string key = said.substr(keyStart, registered - keyStart);
    EXPECT_NE(said.find("U " + key), std::string::npos) << said;
    EXPECT_NE(said.find("D " + key), std::string::npos) << said;
    // udevadm changes the machine: under the system root it is only recorded.
    std::string actions = hostActions();
    EXPECT_NE(actions.find("/usr/sbin/udevadm trigger --subsystem-match=sound"), std::string::npos) << actions;
    EXPECT_NE(actions.find("/usr/sbin/udevadm trigger '--sysname-match=sd*'"), std::string::npos) << actions;
}

// A watchdog that starts reading after the platform was made still gets the
// monitor's registration, then its kicks.
TEST_F(ImxPhalTest, AWatchdogStartingLateGetsTheMonitorsRegistrationAndKicks)
{
    fastTime(0.001);
    std::string fifo = sysroot.path("/tmp/WdMonitorPipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    IMXPHAL& p = make(); // registers while nobody reads
    int watchdog = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(watchdog, 0);
    p.init();
    std::string said;
    auto heard = [&](const std::string& text) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(watchdog, buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<size_t>(n));
        return said.find(text) != std::string::npos;
    };
    EXPECT_TRUE(waitFor([&] { return heard(" IMXPhalMonitor 600\n"); })) << said;
    // The registration comes first: the line starts the record.
    ASSERT_EQ(said.rfind("A ", 0), 0u) << said;
    const std::string key = said.substr(2, WdMonitorClient::c_keyLength);
    EXPECT_TRUE(waitFor([&] { return heard("U " + key + "\n"); })) << said;
    phal.reset();
    ::close(watchdog);
}

TEST_F(ImxPhalTest, TheMonitorStopsPromptlyWhenThePlatformGoes)
{
    IMXPHAL& p = make();
    p.init();
    ASSERT_EQ(p.waitForRun(), 0);
    auto before = std::chrono::steady_clock::now();
    phal.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2)) << "not a whole 5 s step";
}

TEST_F(ImxPhalTest, ManufacturingTestModeAddsThePortEverywhere)
{
    IMXPHAL& p = make();
    p.startVorpManager(p.getStartupInterface());
    p.setMfgTestMode(7);
    EXPECT_TRUE(services.log.has("setMfgTestPort 7"));
    EXPECT_TRUE(services.log.has("link.addPort 7 1"));
    EXPECT_TRUE(services.log.has("updateSetupScreen"));
    p.setMfgTestMode(0);
    EXPECT_FALSE(lines.with("Disabling MFG test.  Reboot recommended").empty());
}

} // namespace
