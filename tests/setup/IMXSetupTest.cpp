/*
 * Runs IMXSetup against a recording host, recording pages and a fake board, and compares the lines
 * they write. Time is a number the tests move: run() advances it and fires the due timers on the
 * test's own thread, so holds and periods of seconds pass at once and at exact milliseconds. The
 * network and sensor checks are the exception, as they run on a thread of their own and have to be
 * waited for in real time. Files such as the heartbeat and the load average are written and read
 * through the fixture's temporary root.
 */
#include "setup/IMXSetup.h"

#include "base/TimerManager.h"
#include "base/nVariant.h"
#include "core/App.h"
#include "kv/kvThread.h"
#include "media/CardDigitalVideo.h"
#include "media/CardManager.h"
#include "media/IMXCameraManager.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/RecordingSetupHost.h" // tests/setup
#include "setup/periodicCheckMsg.h"
#include "support/FakePhal.h" // tests/phal
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <memory>
#include <thread>

namespace {

using Lines = std::vector<std::string>;

// The clock of the TimerManager, in milliseconds. It moves only in run() and goes back to 0 in
// SetUp, so each test counts from 0.
std::atomic<uint64_t> g_now { 0 };

uint64_t drivenClock()
{
    return g_now.load();
}

// The board the tests shape through its fields. setRotation only notes the request, so getRotation
// goes on giving the old angle afterwards.
class BoardPhal : public FakePhal {
public:
    const char* getModelName() override { return "QRB-8400i"; }
    bool hasCamera() override { return m_camera; }
    bool supportsIntercom() override { return m_intercom; }
    bool hasSerialSensorBoard() override { return m_sensorBoard; }
    bool hasLightSensor() override { return m_sensors; }
    bool hasMotionSensor() override { return m_sensors; }
    bool supportsSip() override { return true; }
    int getRotation() override { return m_rotationDegrees; }
    int setRotation(int degrees) override
    {
        m_setRotations.push_back(degrees);
        return 0;
    }

    bool m_camera = false;
    bool m_intercom = true;
    bool m_sensorBoard = true;
    bool m_sensors = true;
    int m_rotationDegrees = 0;
    std::vector<int> m_setRotations;
};

class ImxSetup : public SysRootTest {
protected:
    void SetUp() override
    {
        g_now.store(0);
        // The keeper gets a plain pointer to a member of this fixture, so TearDown has to take it
        // back before the fixture goes.
        PHALKeeper::getInstance()->setPhal(&phal);
        settings.setScreen(800, 480, 60, nullptr);
    }
    void TearDown() override
    {
        // The setup goes first, while the board is still installed; the member's own destruction
        // would come only after the keeper had been emptied.
        setup.reset();
        PHALKeeper::getInstance()->setPhal(nullptr);
    }
    // Without pages the factory is empty, and the record holds only what IMXSetup and the host
    // write, which keeps complete comparisons short. page() is of use only with pages.
    void make(bool withPages = true)
    {
        IMXSetup::PageFactory factory;
        if (withPages)
            factory = [this](SetupPageId id, ::Setup&) { return std::make_unique<RecordingPage>(id, record); };
        setup = std::make_unique<IMXSetup>(host, factory, settings, timers, SetupServices::of(*App::getInstance()));
    }
    // Runs the driven clock on by ms in 25 ms steps, firing what is due.
    void run(uint64_t ms)
    {
        const uint64_t end = g_now.load() + ms;
        while (g_now.load() < end) {
            g_now.fetch_add(25);
            // Drains both threads before the clock moves, so a timer that is set again for the
            // same instant still fires in this step. The fast thread is asked only when the slow
            // one has nothing due. A due time that is no multiple of 25 is seen up to 24 ms late.
            while (timers.slowThread().fireNext() || timers.fastThread().fireNext()) { }
        }
    }
    RecordingPage* page(SetupPageId id) { return static_cast<RecordingPage*>(setup->getSetupPage(id)); }
    // How many lines begin with prefix once there are n of them (the
    // periodic check thread runs the checks), or after 10 s.
    std::size_t waitLines(const char* prefix, std::size_t n)
    {
        for (int wait = 0; wait < 2000 && record.with(prefix).size() < n; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return record.with(prefix).size();
    }

    // Destroyed from the bottom up: the setup goes before the timers, settings, host and record it
    // was given.
    SetupRecord record;
    RecordingSetupHost host { record };
    LocalInfo settings;
    BoardPhal phal;
    TimerManager timers { drivenClock };
    std::unique_ptr<IMXSetup> setup;
};

TEST_F(ImxSetup, PagesAreMadeInOrderAndThePortIsRegistered)
{
    Lines made;
    IMXSetup::PageFactory factory = [&](SetupPageId id, ::Setup&) {
        made.push_back(setupPageName(id));
        return std::make_unique<RecordingPage>(id, record);
    };
    setup = std::make_unique<IMXSetup>(host, factory, settings, timers, SetupServices::of(*App::getInstance()));
    EXPECT_EQ(made,
        (Lines { "SetupInfo", "SetupPassword", "SetupPower", "SetupSensor", "SetupTime", "SetupPasscode",
            "SetupNetwork", "SetupNotify", "SetupWeb", "SetupAudio", "SetupCache", "SetupBluetooth", "SetupDiagnostics",
            "SetupCalibrationDevice", "SetupEventHandler", "SetupSip", "SetupStreamingVideo", "SetupNfc",
            "SetupSmartCard" }));
    EXPECT_EQ(record.count("register"), 1u);
    // Video is never built, while EventHandler is in the list above and still gives null here.
    EXPECT_EQ(setup->getSetupPage(SetupPageId::Video), nullptr);
    EXPECT_EQ(setup->getSetupPage(SetupPageId::EventHandler), nullptr);
    EXPECT_TRUE(setup->isTimerRunning(IMXSetup::c_cpuLoadTimerId));
    setup.reset();
    EXPECT_EQ(record.count("unregister"), 1u);
}

TEST_F(ImxSetup, APort0ChannelReachesEveryPageInOrder)
{
    make();
    setup->channelInput(0, 500, 1, nullptr);
    // The order differs from that of construction: Network comes after Bluetooth. Of the 19 pages
    // 16 are told; Notify, CalibrationDevice and EventHandler are not. An empty prefix makes
    // with() return the whole record, starting with the register line from construction.
    EXPECT_EQ(record.with(""),
        (Lines { "register", "SetupInfo.channel 0,500,1", "SetupPassword.channel 0,500,1", "SetupPower.channel 0,500,1",
            "SetupSensor.channel 0,500,1", "SetupTime.channel 0,500,1", "SetupPasscode.channel 0,500,1",
            "SetupWeb.channel 0,500,1", "SetupAudio.channel 0,500,1", "SetupBluetooth.channel 0,500,1",
            "SetupNetwork.channel 0,500,1", "SetupCache.channel 0,500,1", "SetupDiagnostics.channel 0,500,1",
            "SetupSip.channel 0,500,1", "SetupStreamingVideo.channel 0,500,1", "SetupNfc.channel 0,500,1",
            "SetupSmartCard.channel 0,500,1" }));
}

TEST_F(ImxSetup, ALevelWithoutSourceChangesNothing)
{
    make();
    record.clear();
    nVariant value;
    value.setUByte(40);
    setup->levelInput(0, 5, &value, nullptr);
    EXPECT_TRUE(record.lines().empty());
    // Any element as the source; it is only passed on.
    alignas(16) char element[64] = {};
    setup->levelInput(0, 5, &value, reinterpret_cast<VORPNotification*>(element));
    EXPECT_EQ(record.with("SetupSensor.level "), (Lines { "5=40" }));
}

struct FamilyRow {
    const char* name;
    bool taveloS;
    bool camera;
    bool intercom;
    bool sensorBoard;
    bool sensors;
    Lines commands;
};

class ImxSetupFamilies : public ImxSetup, public ::testing::WithParamInterface<FamilyRow> { };

// The platform's own realisation commands, before those of the common
// refresh and of Setup::realize.
TEST_P(ImxSetupFamilies, RealizeSendsThePlatformsCommands)
{
    phal.m_taveloS = GetParam().taveloS;
    phal.m_camera = GetParam().camera;
    phal.m_intercom = GetParam().intercom;
    phal.m_sensorBoard = GetParam().sensorBoard;
    phal.m_sensors = GetParam().sensors;
    make();
    setup->realize();
    Lines commands = record.with("cmd ");
    // The common refresh runs in between: it is tested on its own.
    const auto refresh
        = std::find(commands.begin(), commands.end(), "^TXT-268,0,Enable/Disable Remote Access via Telnet");
    ASSERT_NE(refresh, commands.end());
    const auto size = std::find(commands.begin(), commands.end(), "^TXT-925,0,800x480");
    ASSERT_NE(size, commands.end());
    // Cuts out the common refresh but keeps the size text, where the platform's own commands go
    // on. The cut needs both marks to be present and in this order.
    commands.erase(refresh, size);
    EXPECT_EQ(commands, GetParam().commands);

    const Lines realized = record.with("");
    Lines order;
    for (const std::string& line : realized) {
        const std::size_t dot = line.find(".realize");
        if (dot != std::string::npos)
            order.push_back(line.substr(0, dot));
    }
    // A third order, again its own: Time comes before Sensor, and Notify closes the list. Passcode
    // is built but has no realize line.
    EXPECT_EQ(order,
        (Lines { "SetupInfo", "SetupPassword", "SetupPower", "SetupTime", "SetupSensor", "SetupWeb", "SetupAudio",
            "SetupEventHandler", "SetupNetwork", "SetupStreamingVideo", "SetupNfc", "SetupSmartCard", "SetupBluetooth",
            "SetupCache", "SetupDiagnostics", "SetupSip", "SetupCalibrationDevice", "SetupNotify" }));
}

// Without a camera a ^SHD for 1260 is sent; with one it is left out. taveloS decides which of the
// two 1269 names gets ^SSH and which ^SHD: __spDisplayCalibration gets ^SSH when it is true,
// __spDisplayCalibrationTest when it is false. Clearing the last three flags adds five ^ENA
// commands with 0 between the size and ^ENA-1138.
INSTANTIATE_TEST_SUITE_P(Realize, ImxSetupFamilies,
    ::testing::Values(FamilyRow { "TaveloS", true, false, true, true, true,
                          { "^ENA-1089,0", "^ENA-1090,0", "^SHD-1260,__spPanelCameraEnable,0",
                              "^SHD-1272,__spStatusLampHours,0", "^SHD-1269,__spDisplayCalibrationTest,0",
                              "^SSH-1269,__spDisplayCalibration,0,0", "^TXT-925,0,800x480", "^ENA-1138,0" } },
        FamilyRow { "TaveloXWithCamera", false, true, true, true, true,
            { "^ENA-1089,0", "^ENA-1090,0", "^SSH-1272,__spStatusLampHours,11,0",
                "^SSH-1269,__spDisplayCalibrationTest,0,0", "^SHD-1269,__spDisplayCalibration,0", "^TXT-925,0,800x480",
                "^ENA-1138,0" } },
        FamilyRow { "WithoutIntercomSensorBoardAndSensors", true, true, false, false, false,
            { "^ENA-1089,0", "^ENA-1090,0", "^SHD-1272,__spStatusLampHours,0", "^SHD-1269,__spDisplayCalibrationTest,0",
                "^SSH-1269,__spDisplayCalibration,0,0", "^TXT-925,0,800x480", "^ENA-429,0", "^ENA-1146,0",
                "^ENA-1147,0", "^ENA-1148,0", "^ENA-1292,0", "^ENA-1138,0" } }),
    [](const ::testing::TestParamInfo<FamilyRow>& info) { return std::string(info.param.name); });

TEST_F(ImxSetup, AHeldKeyRepeatsFasterAndStepsTwiceFromTheNinthTick)
{
    make();
    record.clear();
    setup->channelInput(0, 150, 1, nullptr);
    // The press itself steps once, at time 0, before the clock has moved.
    std::vector<uint64_t> steps(record.with("SetupInfo.repeat 150").size(), 0);
    for (int tick = 1; tick < 120; ++tick) {
        const std::size_t before = record.with("SetupInfo.repeat 150").size();
        run(25);
        const std::size_t after = record.with("SetupInfo.repeat 150").size();
        for (std::size_t i = before; i < after; ++i)
            steps.push_back(g_now.load());
    }
    setup->channelInput(0, 150, 0, nullptr);
    // The first tick comes after 750 ms, the next three every 250 ms, then one every 125 ms. The
    // ninth tick, at 2125, is the first to step twice. The loop stops at 2975, just before the
    // tick due at 3000, which makes 9 single steps and 7 pairs.
    const std::vector<uint64_t> expected = { 0, 750, 1000, 1250, 1500, 1625, 1750, 1875, 2000, 2125, 2125, 2250, 2250,
        2375, 2375, 2500, 2500, 2625, 2625, 2750, 2750, 2875, 2875 };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(setup->keyCode(), 0u);
    run(1000);
    EXPECT_EQ(record.with("SetupInfo.repeat 150").size(), expected.size());
}

TEST_F(ImxSetup, TheVolumeKeysStepInQuarters)
{
    make();
    // 74 goes to the next quarter, 75, and not to 99; the first repeat, after the same 750 ms as
    // for key 150, reaches 100. The repeat at 1000 ms finds the end: the value stays, but the text
    // and level are still sent a third time.
    settings.setVolume(74);
    record.clear();
    setup->channelInput(0, 6, 1, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::volume), 75);
    run(750);
    EXPECT_EQ(settings.get(&LocalRecord::volume), 100);
    run(250);
    EXPECT_EQ(settings.get(&LocalRecord::volume), 100);
    setup->channelInput(0, 6, 0, nullptr);
    EXPECT_EQ(record.with("cmd ^TXT-35,0,"), (Lines { "High", "High", "High" }));
    EXPECT_EQ(record.with("lvl 3="), (Lines { "75", "100", "100" }));

    // Down works the same way: 26 drops to 25 and then to 0, where the text changes from Low to
    // Off.
    settings.setVolume(26);
    record.clear();
    setup->channelInput(0, 7, 1, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::volume), 25);
    run(750);
    EXPECT_EQ(settings.get(&LocalRecord::volume), 0);
    setup->channelInput(0, 7, 0, nullptr);
    EXPECT_EQ(record.with("cmd ^TXT-35,0,"), (Lines { "Low", "Off" }));
}

TEST_F(ImxSetup, AButtonRefreshWithoutLevelsSendsTheTextOnly)
{
    make();
    settings.setVolume(50);
    record.clear();
    setup->updateButton(7, false);
    EXPECT_EQ(record.lines(), (Lines { "cmd ^TXT-35,0,Medium" }));
}

TEST_F(ImxSetup, RebootNeedsTwoSecondsOfHolding)
{
    make();
    record.clear();
    setup->channelInput(0, 21, 1, nullptr);
    run(1000);
    setup->channelInput(0, 21, 0, nullptr);
    EXPECT_EQ(record.count("ch 21=0"), 1u);
    // Runs well past the two seconds to show that the early release also stopped the hold timer.
    run(2000);
    EXPECT_EQ(record.count("ch 21=1"), 0u);
    EXPECT_EQ(record.count("reboot"), 0u);

    setup->channelInput(0, 21, 1, nullptr);
    // 1975 ms is one clock step short of the limit, so the next 25 ms pin it to 2000.
    run(1975);
    EXPECT_EQ(record.count("ch 21=1"), 0u);
    run(25);
    EXPECT_EQ(record.count("ch 21=1"), 1u);
    record.clear();
    setup->channelInput(0, 21, 0, nullptr);
    const Lines lines = record.lines();
    ASSERT_GE(lines.size(), 3u);
    // The hold only arms the button; the reboot comes with the release, and the network settings
    // are loaded just before it. Other lines may precede these three, so only the tail is
    // compared.
    EXPECT_EQ(Lines(lines.end() - 3, lines.end()), (Lines { "ch 21=1", "SetupNetwork.loadNetworkSettings", "reboot" }));
}

TEST_F(ImxSetup, ShutdownNeedsTwoSecondsOfHolding)
{
    make();
    setup->channelInput(0, 280, 1, nullptr);
    run(2000);
    record.clear();
    setup->channelInput(0, 280, 0, nullptr);
    // The master hears of the shutdown before the network settings change.
    const Lines lines = record.lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(Lines(lines.end() - 4, lines.end()),
        (Lines { "ch 280=1", "shutdownString", "SetupNetwork.loadNetworkSettings", "shutdown" }));
}

TEST_F(ImxSetup, AKitAnnouncedBeforeRealisationStaysOffered)
{
    make();
    setup->userKitFileReady("/mnt/usb/kit.bin");
    record.clear();
    setup->realize();
    const Lines commands = record.with("cmd ");
    ASSERT_GE(commands.size(), 2u);
    // With no kit announced the first command is ^ENA-1089,0, as the family rows show, so
    // realising must not forget the earlier announcement.
    EXPECT_EQ(Lines(commands.begin(), commands.begin() + 2), (Lines { "^ENA-1089,1", "^ENA-1090,0" }));
}

TEST_F(ImxSetup, LeavingTheSetupPagesSavesAndFlipsBack)
{
    make();
    record.clear();
    setup->channelInput(0, 1071, 1, nullptr);
    const Lines lines = record.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "leave");
    EXPECT_EQ(record.count("ch 1071=1"), 1u);
    setup->channelInput(0, 1071, 0, nullptr);
    EXPECT_EQ(record.count("leave"), 1u);
}

TEST_F(ImxSetup, TheProtectedPageButNotDuringCalibration)
{
    make();
    // From the calibration page the press cancels the calibration and flips nowhere; the same
    // press from __setup flips to the protected page.
    host.m_currentPage = "__calibrate";
    setup->channelInput(0, 23, 1, nullptr);
    EXPECT_EQ(record.count("cancelCalibration"), 1u);
    EXPECT_EQ(record.count("flip __protected"), 0u);
    host.m_currentPage = "__setup";
    setup->channelInput(0, 23, 1, nullptr);
    EXPECT_EQ(record.count("flip __protected"), 1u);
}

// What one event of a platform channel shows: the lines that begin with a
// prefix.
struct ImxEventRow {
    const char* name;
    uint16_t channel;
    int state;
    // with() cuts the prefix off, so shown holds the rest of each line: ch 71=1 under the prefix
    // ch 71= leaves 1. An empty prefix with an empty list demands that nothing at all is written.
    const char* prefix;
    Lines shown;
};

class ImxSetupEvents : public ImxSetup, public ::testing::WithParamInterface<ImxEventRow> { };

TEST_P(ImxSetupEvents, Show)
{
    make();
    record.clear();
    // Calls the platform's channel handler directly, without the hand-on to the pages, whose lines
    // would spoil the rows that expect none.
    setup->checkChannelInput(0, GetParam().channel, GetParam().state, nullptr);
    EXPECT_EQ(record.with(GetParam().prefix), GetParam().shown) << ::testing::PrintToString(record.lines());
}

INSTANTIATE_TEST_SUITE_P(Channels, ImxSetupEvents,
    ::testing::Values(ImxEventRow { "ApplyMirrorsItsPress", 71, 1, "ch 71=", { "1" } },
        ImxEventRow { "ApplyMirrorsItsRelease", 71, 0, "ch 71=", { "0" } },
        ImxEventRow { "ApplyDoesNotLeave", 71, 1, "leave", {} }, ImxEventRow { "OkDoesNothingOnPress", 412, 1, "", {} },
        ImxEventRow { "OkClosesOnRelease", 412, 0, "hide ", { "__confirmationDialog" } },
        ImxEventRow { "FirmwareKitQuestion", 1089, 1, "lvl 110=", { "11" } },
        ImxEventRow { "FirmwareKitReleaseOnlyWritesItsText", 1089, 0, "cmd ^TXT-1100,0,", { "" } },
        ImxEventRow { "FactoryFirmwareQuestion", 1137, 1, "cmd ^TXT-1100,0,", { "Factory Firmware" } },
        ImxEventRow { "PreviousFirmwareQuestion", 1138, 0, "cmd ^TXT-1100,0,", { "Previous Firmware v" } },
        ImxEventRow { "UserPageListCloses", 1100, 1, "detach ", { "__userPageSelect" } },
        ImxEventRow { "UserPageListNotOnRelease", 1100, 0, "detach ", {} },
        ImxEventRow { "UserPageRowNotOnRelease", 1091, 0, "", {} }),
    [](const ::testing::TestParamInfo<ImxEventRow>& row) { return std::string(row.param.name); });

TEST_F(ImxSetup, AConnectionTypeOfThreeDisablesItsField)
{
    make();
    settings.setDeviceTrelnet(3);
    record.clear();
    setup->checkChannelInput(0, 42, 1, nullptr);
    EXPECT_EQ(record.count("cmd ^ENA-121,0"), 1u);
    settings.setDeviceTrelnet(2);
    record.clear();
    setup->checkChannelInput(0, 42, 0, nullptr);
    EXPECT_EQ(record.count("cmd ^ENA-121,0"), 0u);
}

TEST_F(ImxSetup, TheEnhancedPowerAndSnapshotSwitchesFlipOnPress)
{
    make();
    settings.setEnhPowerMode(0);
    settings.setVideoSnapshotEnable(false);
    // Press and release in turn: a switch that also flipped on release would be back at its start
    // here.
    setup->checkChannelInput(0, 924, 1, nullptr);
    setup->checkChannelInput(0, 924, 0, nullptr);
    setup->checkChannelInput(0, 1225, 1, nullptr);
    setup->checkChannelInput(0, 1225, 0, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::enhPowerMode), 1);
    EXPECT_TRUE(settings.get(&LocalRecord::videoSnapshotEnable));
    setup->checkChannelInput(0, 924, 1, nullptr);
    setup->checkChannelInput(0, 1225, 1, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::enhPowerMode), 0);
    EXPECT_FALSE(settings.get(&LocalRecord::videoSnapshotEnable));
}

TEST_F(ImxSetup, ThePeriodicTickRewritesItsHeartbeatAndPostsTheNetworkCheck)
{
    make();
    setup->realize();
    record.clear();
    // The name ends in the id of the thread that ran the tick. run() fires timers on the calling
    // thread, so kvThreadSelf() here gives the same number.
    const std::string heartbeat = std::string(IMXSetup::c_heartbeatPrefix)
        + std::to_string(static_cast<unsigned long>(kvThreadSelf())) + ".log";
    const auto networkChecks = [this](std::size_t n) { return waitLines("SetupNetwork.periodicCheckNetwork", n); };
    run(2000);
    EXPECT_EQ(networkChecks(1), 1u);
    const std::string first = sysroot.read(heartbeat);
    EXPECT_NE(
        first.find(" - IMXSetup::timerDone c_periodicTimerId: calling m_setupTime->updateTime\n"), std::string::npos);
    EXPECT_NE(first.find(" - IMXSetup::timerDone c_periodicTimerId: Exiting...\n"), std::string::npos);
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 5);
    run(2000);
    const std::string second = sysroot.read(heartbeat);
    // Five lines again after a second tick, so the file is written anew and not added to.
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 5);
    // Time, Power and Passcode are checked on the tick itself and can be counted at once; the
    // network check runs on the other thread and is waited for.
    EXPECT_EQ(record.with("SetupTime.periodicCheck").size(), 2u);
    EXPECT_EQ(record.with("SetupPower.periodicCheck").size(), 2u);
    EXPECT_EQ(record.with("SetupPasscode.periodicCheck").size(), 2u);
    EXPECT_EQ(networkChecks(2), 2u);
}

TEST_F(ImxSetup, TheNetworkCheckCanBeSwitchedOffAndSuspended)
{
    make();
    setup->realize();
    const char* network = "SetupNetwork.periodicCheckNetwork";
    // A sensor check posted after the ticks runs after anything they posted
    // (the thread takes the checks in order): once it has run, a network
    // check of theirs would have run too.
    std::size_t markers = 0;
    const auto ticksPostedNoNetworkCheck = [&] {
        // markers counts the sensor checks posted so far, since the record isn't cleared between
        // the two uses. An assertion that fails here leaves the lambda, not the test.
        ASSERT_TRUE(setup->postPeriodicCheck(new periodicCheckMsg(periodicCheckMsg::SensorCheck, true)));
        ASSERT_EQ(waitLines("SetupSensor.periodicCheckSensor", ++markers), markers);
        EXPECT_TRUE(record.with(network).empty());
    };
    // The answer is the mask of 16 enables: clearing bit 1 of 0xFFFF gives 0xFFFD. Number 40 lies
    // outside the mask, so enabling it changes nothing.
    EXPECT_EQ(setup->setSelectiveEnable(1, false), 0xFFFDu);
    EXPECT_FALSE(setup->isPeriodicCheckEnabled(1));
    EXPECT_EQ(setup->setSelectiveEnable(40, true), 0xFFFDu);
    record.clear();
    run(4000);
    EXPECT_EQ(record.with("SetupTime.periodicCheck").size(), 2u);
    ticksPostedNoNetworkCheck();

    EXPECT_EQ(setup->setSelectiveEnable(1, true), 0xFFFFu);
    setup->suspendPeriodicChecks(true);
    const std::string heartbeat = std::string(IMXSetup::c_heartbeatPrefix)
        + std::to_string(static_cast<unsigned long>(kvThreadSelf())) + ".log";
    // Emptied first so that any content read afterwards comes from a tick during the suspension,
    // which still writes its heartbeat and checks the time.
    sysroot.write(heartbeat, "");
    run(2000);
    EXPECT_FALSE(sysroot.read(heartbeat).empty());
    EXPECT_EQ(record.with("SetupTime.periodicCheck").size(), 3u);
    ticksPostedNoNetworkCheck();

    setup->suspendPeriodicChecks(false);
    run(2000);
    EXPECT_EQ(waitLines(network, 1), 1u);
}

TEST_F(ImxSetup, TheCpuLoadIsShownEveryFiveSeconds)
{
    sysroot.write("/proc/loadavg", "0.50 0.40 0.30 1/100 1234\n");
    make(false);
    record.clear();
    // Construction alone starts the 5000 ms timer, without realize(). Of the five fields in the
    // file the first three go into the text.
    run(4975);
    EXPECT_TRUE(record.with("cmd ^TXT-1053,0,").empty());
    run(25);
    EXPECT_EQ(record.with("cmd ^TXT-1053,0,"), (Lines { "CPU Load: 0.50 0.40 0.30" }));
    sysroot.write("/proc/loadavg", "1.25 0.75 0.60 2/100 1240\n");
    run(5000);
    EXPECT_EQ(record.with("cmd ^TXT-1053,0,"), (Lines { "CPU Load: 0.50 0.40 0.30", "CPU Load: 1.25 0.75 0.60" }));
}

TEST_F(ImxSetup, AMissingLoadFileNeverTouchesTheText)
{
    make(false);
    run(15000);
    EXPECT_TRUE(record.with("cmd ^TXT-1053,0,").empty());
}

TEST_F(ImxSetup, TheConfirmationCountdownEnablesOkAtZero)
{
    make(false);
    record.clear();
    // With 0 as its second argument the timer finishes at its first firing: it writes level 0,
    // enables 411 and is not running afterwards.
    setup->timerStart(1000, 0, Setup::c_confirmTimerId);
    run(1000);
    EXPECT_EQ(record.lines(), (Lines { "lvl 111=0", "cmd ^ENA-411,1" }));
    EXPECT_FALSE(setup->isTimerRunning(Setup::c_confirmTimerId));
    // A number no timer has changes nothing.
    setup->timerDone(9);
    EXPECT_EQ(record.lines().size(), 2u);
}

// The platform's handler serves its own timers and passes the framework's on.
TEST_F(ImxSetup, TheFrameworksTimersPassThroughThePlatformsHandler)
{
    make();
    record.clear();
    // The warning, the long press, the counter and the connection timer overlap, and 5000 ms cover
    // the longest of them. The page is marked as connected to the master before that one fires,
    // and the status popup closes.
    setup->showWarningMessage(16, 1000, true, "");
    setup->timerStart(Setup::c_longPressMs, 1, Setup::c_longPressTimerId);
    EXPECT_EQ(setup->startCounter(111, 2, 0, 500), 0);
    setup->timerStart(5000, 0, Setup::c_connectionTimerId);
    page(SetupPageId::Notify)->m_masterConnected = true;
    run(5000);
    EXPECT_EQ(record.count("detach __warningMessage"), 1u);
    EXPECT_EQ(record.count("ch 1213=1"), 1u);
    EXPECT_EQ(record.with("lvl 111="), (Lines { "2", "2", "1", "0" }));
    EXPECT_EQ(record.with("SetupPower.countdown "), (Lines { "1,0", "0,0", "0,0" }));
    EXPECT_EQ(record.count("detach __connectionStatus"), 1u);
}

struct VariantRow {
    const char* name;
    int rotation;
    std::set<std::string> popups;
    const char* keyboard;
    const char* keypad;
};

class ImxSetupVariants : public ImxSetup, public ::testing::WithParamInterface<VariantRow> { };

TEST_P(ImxSetupVariants, TheKeyboardVariantOfTheScreenIsChosen)
{
    phal.m_rotationDegrees = GetParam().rotation;
    host.m_popups = GetParam().popups;
    make(false);
    setup->updatePanelResolution();
    EXPECT_EQ(std::string(setup->getKeyboardPopupName().c_str()), GetParam().keyboard);
    EXPECT_EQ(std::string(setup->getKeypadPopupName().c_str()), GetParam().keypad);
    const GfString mapped = setup->translateSystemName("__keyboard");
    // An empty answer means the name has no replacement and stays as it is; the last check shows
    // that a longer name that merely begins with __keyboard isn't matched.
    EXPECT_EQ(std::string(mapped.empty() ? "__keyboard" : mapped.c_str()), GetParam().keyboard);
    EXPECT_TRUE(setup->translateSystemName("__keyboardX").empty());
}

// The choice goes from the exact size to the orientation to the base name. In the first row the
// keyboard has both variants and takes 800x480, while the keypad has only the landscape form. At
// 90 degrees the size is turned to 480x800.
INSTANTIATE_TEST_SUITE_P(Popups, ImxSetupVariants,
    ::testing::Values(
        VariantRow { "SizeBeforeOrientation", 0, { "__keyboard-800x480", "__keyboard-landscape", "__keypad-landscape" },
            "__keyboard-800x480", "__keypad-landscape" },
        VariantRow { "PortraitSwapsTheSize", 90, { "__keyboard-480x800", "__keypad-portrait", "__keypad-landscape" },
            "__keyboard-480x800", "__keypad-portrait" },
        VariantRow { "BaseNamesWithoutVariants", 0, {}, "__keyboard", "__keypad" }),
    [](const ::testing::TestParamInfo<VariantRow>& info) { return std::string(info.param.name); });

struct RotateRow {
    const char* name;
    int rotation;
    int after;
    const char* text;
};

class ImxSetupRotate : public ImxSetup, public ::testing::WithParamInterface<RotateRow> { };

TEST_P(ImxSetupRotate, Channel76SwapsLandscapeAndPortraitAndRestarts)
{
    phal.m_rotationDegrees = GetParam().rotation;
    make(false);
    record.clear();
    setup->checkChannelInput(0, 76, 0, nullptr);
    EXPECT_TRUE(record.lines().empty());
    setup->checkChannelInput(0, 76, 1, nullptr);
    // One entry only: the release before it turned nothing. The board still reports the old angle,
    // so the text has to be made from the new one.
    EXPECT_EQ(phal.m_setRotations, (std::vector<int> { GetParam().after }));
    EXPECT_EQ(record.lines(), (Lines { std::string("cmd ^TXT-69,0,") + GetParam().text, "redraw" }));
}

// The space after \xB0 ends the escape; a hex digit there would be read as part of it. 180 is set
// again unchanged and gets no orientation word.
INSTANTIATE_TEST_SUITE_P(Rotation, ImxSetupRotate,
    ::testing::Values(RotateRow { "LandscapeTurnsPortrait", 0, 90, "90\xB0 - Portrait" },
        RotateRow { "PortraitTurnsLandscape", 90, 0, "0\xB0 - Landscape" },
        RotateRow { "UpsideDownStaysAndHasNoWord", 180, 180, "180\xB0" }),
    [](const ::testing::TestParamInfo<RotateRow>& info) { return std::string(info.param.name); });

TEST_F(ImxSetup, AShortPressOf80CalibratesALongOneOpensTheTouchTest)
{
    make(false);
    record.clear();
    setup->checkChannelInput(0, 80, 1, nullptr);
    // Below the 2000 ms limit the calibration starts on the release. At the limit the test page
    // opens while the button is still held, and the release then must not start a calibration.
    run(1000);
    setup->checkChannelInput(0, 80, 0, nullptr);
    EXPECT_EQ(record.lines(), (Lines { "startCalibration" }));
    record.clear();
    setup->checkChannelInput(0, 80, 1, nullptr);
    run(2000);
    EXPECT_EQ(record.lines(), (Lines { "flip __calibrateTest" }));
    setup->checkChannelInput(0, 80, 0, nullptr);
    EXPECT_EQ(record.count("startCalibration"), 0u);
}

TEST_F(ImxSetup, Channel80IsOnlyForTheTaveloS)
{
    phal.m_taveloS = false;
    make(false);
    record.clear();
    setup->checkChannelInput(0, 80, 1, nullptr);
    run(3000);
    setup->checkChannelInput(0, 80, 0, nullptr);
    EXPECT_TRUE(record.lines().empty());
}

TEST_F(ImxSetup, Channel90OpensTheTouchAdjustmentAfterFiveSeconds)
{
    host.m_touchAdjustment = true;
    make(false);
    record.clear();
    setup->checkChannelInput(0, 90, 1, nullptr);
    run(4000);
    setup->checkChannelInput(0, 90, 0, nullptr);
    EXPECT_TRUE(record.lines().empty());
    // The next hold counts from the start again.
    setup->checkChannelInput(0, 90, 1, nullptr);
    run(5000);
    // The page opens at 5 s with the button still down; showTouchAdjustment follows only on the
    // release.
    EXPECT_EQ(record.lines(), (Lines { "flip __calibrateAdjust" }));
    setup->checkChannelInput(0, 90, 0, nullptr);
    EXPECT_EQ(record.count("showTouchAdjustment"), 1u);
}

// Enabling the camera hands its USB line to the external bus (GPIO value 0),
// disabling takes it back to the internal one (1); a panel without a camera
// changes neither the setting nor the line.
TEST_F(ImxSetup, TheCameraToggleSwitchesTheCameraBus)
{
    // A value the switch does not write, so an untouched line can be told from one set to 0 or 1.
    sysroot.write(IMXCameraManager::c_busPath, "x");
    settings.setCameraEnable(0);
    make();
    setup->checkChannelInput(0, 1216, 1, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::cameraEnable), 0);
    EXPECT_EQ(sysroot.read(IMXCameraManager::c_busPath), "x");

    phal.m_camera = true;
    // The camera manager is shared by the whole process, so its state is checked before the toggle
    // rather than assumed.
    ASSERT_EQ(IMXCameraManager::getInstance()->getState(), CameraState::IDLE);
    record.clear();
    setup->checkChannelInput(0, 1216, 1, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::cameraEnable), 1);
    EXPECT_EQ(record.count("ch 1216=1"), 1u);
    EXPECT_EQ(sysroot.read(IMXCameraManager::c_busPath), "0");
    // The release is no toggle.
    setup->checkChannelInput(0, 1216, 0, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::cameraEnable), 1);
    EXPECT_EQ(sysroot.read(IMXCameraManager::c_busPath), "0");
    setup->checkChannelInput(0, 1216, 1, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::cameraEnable), 0);
    EXPECT_EQ(sysroot.read(IMXCameraManager::c_busPath), "1");
}

} // namespace

TEST_F(ImxSetup, TheBoxCardsValuesGoToAddresses1220To1224)
{
    make();
    // The process-wide settings are used here, not the fixture's own, so the switch has to be put
    // back at the end or later tests would see it.
    LocalInfo::getInstance()->setBreakoutBoxEnable(1);
    CardManager manager;
    CardDigitalVideo card(0, &manager);
    card.statusElement(2, "version", "2.1", "");
    card.statusElement(3, "serialNo", "BX-1", "");
    card.statusElement(4, "macAddress", "00:60:9f:a1:b2:c3", "");
    // A box's text cannot start a second command.
    card.statusElement(5, "inputInfo", "DVI\r^BRT-1", "");
    record.clear();
    setup->updateCardInfo(0, &card);
    // The carriage return in the input text arrives as a space, which leaves ^BRT-1 as plain text
    // inside one command. 1224 is sent empty because the card was given no value for it.
    EXPECT_EQ(record.lines(),
        (Lines { "cmd ^TXT-1220,0,2.1", "cmd ^TXT-1221,0,BX-1", "cmd ^TXT-1222,0,00:60:9f:a1:b2:c3",
            "cmd ^TXT-1223,0,DVI ^BRT-1", "cmd ^TXT-1224,0," }));
    record.clear();
    setup->updateCardInfo(0, nullptr);
    EXPECT_TRUE(record.lines().empty());
    LocalInfo::getInstance()->setBreakoutBoxEnable(0);
}
