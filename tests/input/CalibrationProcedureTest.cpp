// The interactive calibration driven by touch reports as the touch thread
// delivers them: a host that records what the calibration asks of the panel,
// a handler whose reports the test writes, and the non-volatile block in
// memory.
#include "InstalledCalibrationHost.h"
#include "PostedTouches.h"
#include "TouchRecords.h"
#include "WrittenTouchHandler.h"
#include "core/App.h"
#include "input/CalibratedTouchHandler.h"
#include "input/EventDeviceTouchHandler.h"
#include "input/InputManager.h"
#include "phal/NvData.h"
#include "support/CategoryLogLines.h"
#include "support/MemoryNvStore.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

constexpr const char* c_example = "13107 0 100 0 -6990 30406880 65536 0";

class RecordingHost : public CalibrationHost {
public:
    Lookup findTarget(const char* page, uint16_t channel, GfRect& rect) override
    {
        if (!hasPage || std::string(page) != "__calibrate")
            return Lookup::NoPage;
        auto it = buttons.find(channel);
        if (it == buttons.end())
            return Lookup::NoButton;
        rect = it->second;
        return Lookup::Found;
    }
    void flipToPage(const GfString& name, bool pushPrevious) override
    {
        calls.push_back(
            "flip " + std::string(name.empty() ? "<previous>" : name.c_str()) + (pushPrevious ? " push" : ""));
    }
    void command(const GfString& text) override { calls.push_back(std::string(text.c_str())); }
    void setChannel(uint16_t channel, bool on) override
    {
        channels[channel] = on;
        calls.push_back(std::to_string(channel) + (on ? " on" : " off"));
    }
    void holdSleep(bool hold) override { holds += hold ? 1 : -1; }
    void noteUserActivity() override { calls.push_back("activity"); }

    Strings taken() { return std::exchange(calls, {}); }
    bool lit(uint16_t channel) const
    {
        auto it = channels.find(channel);
        return it != channels.end() && it->second;
    }

    bool hasPage = true;
    // Centres (100, 80), (700, 400) and (700, 80).
    std::map<uint16_t, GfRect> buttons { { 81, { 76, 56, 123, 103 } }, { 82, { 676, 376, 723, 423 } } };
    std::map<uint16_t, bool> channels;
    Strings calls;
    int holds = 0;
};

class Calibration : public SysRootTest {
protected:
    void SetUp() override
    {
        App::m_pInstance = &app;
        handler.setNvData(&nv);
        handler.setGeometrySource([] { return TouchGeometry { 800, 480, 0, 0, 0 }; });
    }
    void TearDown() override { App::m_pInstance = nullptr; }
    std::string record()
    {
        char text[81] = {};
        return nv.getNv("cal", text, 80) > 0 ? text : "";
    }

    App app;
    MemoryNvStore store;
    NvData nv { &store };
    RecordingHost host;
    InstalledCalibrationHost installed { host };
    WrittenTouchHandler handler;
};

TEST_F(Calibration, TouchesAtTheTargetsStoreTheRecordAndGoBack)
{
    handler.startCalibration();
    EXPECT_EQ(
        host.taken(), (Strings { "^TXT-160,1.2,Touch each target in turn to calibrate", "flip __calibrate", "81 on" }));
    EXPECT_EQ(handler.getMode(), CalibratedTouchHandler::Calibrating);
    EXPECT_EQ(host.holds, 1);

    handler.tap(500, 3600);
    EXPECT_EQ(host.taken(), (Strings { "81 off", "82 on" }));
    handler.tap(3500, 600);
    EXPECT_EQ(host.taken(), (Strings { "82 off", "^TXT-160,1.2,Calibration Successful. Touch to continue" }));
    EXPECT_EQ(record(), "");
    handler.tap(2000, 2000);
    EXPECT_EQ(host.taken(), (Strings { "81 off", "82 off", "flip <previous> push" }));

    EXPECT_EQ(record(), c_example);
    EXPECT_EQ(handler.getMode(), CalibratedTouchHandler::Unfiltered);
    EXPECT_EQ(host.holds, 0);
    EXPECT_EQ(handler.calibratePoint({ 500, 3600, 0 }), (EventPoint { 100, 80, 0 }));
    // No sample became a touch event.
    EXPECT_EQ(app.queuedEventCount(), 0);
}

TEST_F(Calibration, ADegenerateSetKeepsTheOldRecordAndStartsAgain)
{
    const char* old = "65536 0 0 0 65536 0 65536 0";
    nv.setNv("cal", old);
    handler.startCalibration();
    EXPECT_EQ(host.taken()[1], "flip __calibrate push");

    handler.tap(500, 3600);
    handler.tap(500, 3600);
    handler.tap(2000, 2000);
    EXPECT_EQ(record(), old);
    EXPECT_EQ(handler.getMode(), CalibratedTouchHandler::Calibrating);
    EXPECT_TRUE(host.lit(81));
    EXPECT_FALSE(host.lit(82));
    Strings calls = host.taken();
    EXPECT_EQ(std::vector(calls.end() - 2, calls.end()),
        (Strings { "^TXT-160,1.2,Touch each target in turn to calibrate", "81 on" }));

    handler.tap(500, 3600);
    handler.tap(3500, 600);
    handler.tap(2000, 2000);
    EXPECT_EQ(record(), c_example);
    EXPECT_EQ(handler.getMode(), CalibratedTouchHandler::Unfiltered);
}

struct SampleRow {
    const char* name;
    std::vector<std::pair<EventPoint, bool>> reports;
    int samples;
};

class CalibrationSamples : public Calibration, public ::testing::WithParamInterface<SampleRow> { };

// How many targets went out: 81 goes off with the first sample, 82 with the
// second.
TEST_P(CalibrationSamples, OnlyReleasesOfTouchesSeenPressedCount)
{
    handler.startCalibration();
    for (const auto& [point, pressed] : GetParam().reports)
        handler.report(point.x, point.y, pressed);
    int samples = host.lit(81) ? 0 : host.lit(82) ? 1 : 2;
    EXPECT_EQ(samples, GetParam().samples);
    EXPECT_EQ(app.queuedEventCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Input, CalibrationSamples,
    ::testing::Values(
        SampleRow { "PressesAloneTakeNone", { { { 500, 3600, 0 }, true }, { { 510, 3610, 0 }, true } }, 0 },
        SampleRow { "HeldAndMovedCountsOnce",
            { { { 500, 3600, 0 }, true }, { { 520, 3620, 0 }, true }, { { 530, 3630, 0 }, false } }, 1 },
        SampleRow { "ReleaseOfATouchBeforeTheStartIsNone", { { { 500, 3600, 0 }, false } }, 0 },
        SampleRow { "TwoTaps",
            { { { 500, 3600, 0 }, true }, { { 500, 3600, 0 }, false }, { { 3500, 600, 0 }, true },
                { { 3500, 600, 0 }, false } },
            2 }),
    [](const auto& info) { return info.param.name; });

TEST_F(Calibration, FifteenIdleSecondsAbandonTheRunWithoutComputing)
{
    handler.startCalibration();
    handler.tap(500, 3600);
    for (int i = 0; i < 14; ++i)
        handler.calibrationProcedure().timerDone(0);
    EXPECT_EQ(handler.getCountdown(), 1);
    // A report puts the countdown back.
    handler.report(3500, 600, true);
    EXPECT_EQ(handler.getCountdown(), 15);
    for (int i = 0; i < 15; ++i)
        handler.calibrationProcedure().timerDone(0);
    EXPECT_FALSE(handler.calibrationProcedure().running());
    EXPECT_EQ(handler.getMode(), CalibratedTouchHandler::Unfiltered);
    EXPECT_EQ(record(), "");
    Strings calls = host.taken();
    // Without a record the warning comes up, and the sleep hold stays with it.
    EXPECT_EQ(calls.back(), "flip __lostCalibrationWarning");
    EXPECT_FALSE(host.lit(82));
    EXPECT_EQ(host.holds, 1);
    // A second run takes no second hold; its success gives the one back.
    handler.startCalibration();
    handler.tap(500, 3600);
    handler.tap(3500, 600);
    handler.tap(2000, 2000);
    EXPECT_EQ(host.holds, 0);
    EXPECT_EQ(record(), c_example);
}

TEST_F(Calibration, MissingPageWaitsForTheCountdownAndMissingTargetEndsAtOnce)
{
    host.hasPage = false;
    handler.startCalibration();
    handler.tap(500, 3600);
    EXPECT_TRUE(handler.calibrationProcedure().running());
    EXPECT_TRUE(host.lit(81));

    host.hasPage = true;
    host.buttons.erase(82);
    handler.tap(500, 3600);
    EXPECT_FALSE(handler.calibrationProcedure().running());
    EXPECT_EQ(handler.getMode(), CalibratedTouchHandler::Unfiltered);
    EXPECT_FALSE(host.lit(81));
    EXPECT_EQ(record(), "");
}

TEST_F(Calibration, ThreePointsFindSwappedAxes)
{
    handler.setThreePointSupported(true);
    host.buttons[309] = { 676, 56, 723, 103 };
    handler.startCalibration();
    // The controller reports its axes the other way round.
    handler.tap(3600, 500);
    EXPECT_TRUE(host.lit(309));
    handler.tap(3600, 3500);
    EXPECT_TRUE(host.lit(82));
    handler.tap(600, 3500);
    handler.tap(2000, 2000);
    EXPECT_EQ(record(), "13107 0 100 0 -6990 30406880 65536 1");
    EXPECT_EQ(handler.calibratePoint({ 3600, 500, 0 }), (EventPoint { 100, 80, 0 }));
}

TEST_F(Calibration, ThreePointsWithoutTheTopRightButtonUseTwo)
{
    handler.setThreePointSupported(true);
    handler.startCalibration();
    handler.tap(500, 3600);
    EXPECT_TRUE(host.lit(82));
    handler.tap(3500, 600);
    handler.tap(2000, 2000);
    EXPECT_EQ(record(), c_example);
}

TEST_F(Calibration, TheManagerCancelsWithoutComputingAndShowsThePages)
{
    InputManager manager;
    // Nothing to forward to yet.
    manager.startCalibration();
    manager.cancelCalibration();

    nv.setNv("cal", c_example);
    auto* owned = new WrittenTouchHandler;
    owned->setNvData(&nv);
    owned->setGeometrySource([] { return TouchGeometry { 800, 480, 0, 0, 0 }; });
    manager.setTouchHandler(owned);
    manager.startCalibration();
    owned->tap(600, 3000);
    owned->tap(3000, 600);
    manager.cancelCalibration();
    EXPECT_EQ(record(), c_example);
    EXPECT_EQ(owned->getMode(), CalibratedTouchHandler::Unfiltered);
    EXPECT_EQ(host.taken().back(), "flip <previous> push");

    manager.showCalibrationAdjust();
    manager.showLostCalibrationWarning();
    EXPECT_EQ(host.taken(), (Strings { "flip __calibrateAdjust push", "flip __lostCalibrationWarning push" }));
}

// The whole way on the touch thread: records in the device, the samples at
// their releases, the record stored, and the touches after it calibrated.
TEST_F(Calibration, RecordsInTheDeviceCalibrateOnTheTouchThread)
{
    ASSERT_EQ(::mkdir(sysroot.path("/dev/input").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(sysroot.path(InputManager::c_touchDevice).c_str(), 0600), 0);
    auto* device = new EventDeviceTouchHandler(InputManager::c_touchDevice, 1);
    device->setNvData(&nv);
    device->setGeometrySource([] { return TouchGeometry { 800, 480, 0, 0, 0 }; });
    InputManager manager;
    manager.setTouchHandler(device);
    manager.startCalibration();
    manager.startTouch();

    int fd = ::open(sysroot.path(InputManager::c_touchDevice).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<Sample> samples;
    for (auto [x, y] : { std::pair { 500, 3600 }, { 3500, 600 }, { 2000, 2000 }, { 500, 3600 } })
        samples.insert(samples.end(), { { x, y, true }, { x, y, false } });
    std::vector<uint8_t> bytes = touchRecords(samples);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    // The fourth tap comes after the calibration: a touch on the first
    // target's centre.
    EXPECT_EQ(takePosted(app, 2), (std::vector<Posted> { { P, { 100, 80, 0 }, 1 }, { R, { 100, 80, 0 }, 0 } }));
    EXPECT_EQ(record(), c_example);
    manager.stopTouch();
}

// Starts and cancels from one thread, touches from another, the countdown
// from a third: whatever overlaps, the last end puts the mode back and every
// sleep hold is given back once a calibration has succeeded.
TEST_F(Calibration, OverlappingStartsEndsAndTouchesLeaveTheModeBack)
{
    struct CountingHost : CalibrationHost {
        Lookup findTarget(const char*, uint16_t channel, GfRect& rect) override
        {
            rect = channel == 81 ? GfRect { 76, 56, 123, 103 } : GfRect { 676, 376, 723, 423 };
            return Lookup::Found;
        }
        void flipToPage(const GfString&, bool) override { }
        void command(const GfString&) override { }
        void setChannel(uint16_t, bool) override { }
        void holdSleep(bool hold) override { holds += hold ? 1 : -1; }
        std::atomic<int> holds { 0 };
    } counting;
    InstalledCalibrationHost installedCounting(counting);
    std::atomic<bool> done { false };
    std::thread touches([&] {
        for (int i = 0; !done.load(); ++i)
            handler.tap(i % 2 ? 500 : 3500, i % 2 ? 3600 : 600);
    });
    std::thread ticks([&] {
        while (!done.load())
            handler.calibrationProcedure().timerDone(0);
    });
    for (int i = 0; i < 500; ++i) {
        handler.startCalibration();
        if (i % 3 == 0)
            handler.endCalibration(false);
    }
    done.store(true);
    touches.join();
    ticks.join();
    handler.endCalibration(false);
    EXPECT_FALSE(handler.calibrationProcedure().running());
    EXPECT_EQ(handler.getMode(), CalibratedTouchHandler::Unfiltered);
    // A clean run at the end gives back the one hold there is.
    handler.startCalibration();
    handler.tap(500, 3600);
    handler.tap(3500, 600);
    handler.tap(2000, 2000);
    EXPECT_EQ(counting.holds.load(), 0);
    EXPECT_EQ(record(), c_example);
}

// A report that only wakes the panel is the user's activity and nothing else.
TEST_F(Calibration, WakeOnlyReportNotesActivityAndPostsNothing)
{
    handler.wakeOnly = true;
    handler.report(100, 80, true);
    EXPECT_EQ(host.taken(), (Strings { "activity" }));
    EXPECT_TRUE(takePosted(app, 0).empty());
    handler.wakeOnly = false;
    handler.report(100, 80, true);
    EXPECT_TRUE(host.taken().empty());
    EXPECT_EQ(takePosted(app, 1), (std::vector<Posted> { { P, { 100, 80, 0 }, 1 } }));
}

TEST_F(Calibration, ReportsArePrinted)
{
    CategoryLogLines lines("debug");
    WrittenTouchHandler another;
    another.setNvData(&nv);
    another.setGeometrySource([] { return TouchGeometry { 800, 480, 0, 0, 0 }; });
    EXPECT_TRUE(lines.contains("CalibratedTouchHandler::CalibratedTouchHandler["));
    EXPECT_TRUE(lines.contains("](NULL)"));
    another.report(100, 80, true);
    EXPECT_TRUE(lines.contains("CalibratedTouchHandler::processData["));
    EXPECT_TRUE(lines.contains("[DOWN]"));
    EXPECT_TRUE(lines.contains("CalibratedTouchHandler::sendUnfiltered posX=100, posY=80, [PRESS]"));
    EXPECT_TRUE(lines.contains("CalibratedTouchHandler::sendUnfiltered Press\t @ x[100] y[80]"));
    takePosted(app, 1);
}

} // namespace
