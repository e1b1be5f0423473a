/*
 * Touch samples written as binary records into a FIFO, which takes the place of the touch device,
 * must come out as the expected events in the application's queue. startHandler wires a handler to
 * a manager and starts it, write feeds the FIFO and take collects what was posted. The application
 * instance and the in-memory calibration store are shared with the handler, so both have to be in
 * place before it starts.
 */
#include "PostedTouches.h"
#include "TouchRecords.h"
#include "core/App.h"
#include "event/MouseEvent.h"
#include "input/EventDeviceTouchHandler.h"
#include "input/InputEventRecord.h"
#include "input/InputManager.h"
#include "phal/NvData.h"
#include "support/MemoryNvStore.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds c_deadline { 10000 };

// A fresh application object that the handlers post to, under its own
// system root with the touch device as a FIFO.
class TouchDevice : public SysRootTest {
protected:
    void SetUp() override
    {
        App::m_pInstance = &app;
        std::string dir = sysroot.path("/dev/input");
        ::mkdir(dir.c_str(), 0755);
    }
    void TearDown() override
    {
        // The manager goes first: until then its handler may still post to the application.
        manager.reset();
        App::m_pInstance = nullptr;
    }
    // Kept apart from startHandler so that a test can start with the device missing.
    void makeFifo() { ASSERT_EQ(::mkfifo(sysroot.path(InputManager::c_touchDevice).c_str(), 0600), 0); }

    EventDeviceTouchHandler* startHandler(int depth, int rotation)
    {
        auto* handler = new EventDeviceTouchHandler(InputManager::c_touchDevice, depth);
        // The lambda outlives this call, so rotation is captured by value.
        handler->setGeometrySource([rotation] { return TouchGeometry { 800, 480, 0, 0, rotation }; });
        handler->setNvData(&nv);
        manager = std::make_unique<InputManager>();
        manager->setTouchHandler(handler);
        manager->startTouch();
        return handler;
    }
    void write(const std::vector<Sample>& samples)
    {
        // Opening a FIFO for writing blocks until a reader has it open, so this also waits for the
        // handler to reach the device.
        int fd = ::open(sysroot.path(InputManager::c_touchDevice).c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        std::vector<uint8_t> bytes = touchRecords(samples);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    std::vector<Posted> take(size_t count) { return takePosted(app, count, c_deadline); }

    App app;
    MemoryNvStore store;
    NvData nv { &store };
    std::unique_ptr<InputManager> manager;
};

struct StreamRow {
    const char* name;
    int depth;
    int rotation;
    std::vector<Sample> samples;
    std::vector<Posted> posted;
};

class TouchStream : public TouchDevice, public ::testing::WithParamInterface<StreamRow> { };

TEST_P(TouchStream, RecordsInTheDeviceComeOutAsTouchEvents)
{
    const StreamRow& row = GetParam();
    makeFifo();
    startHandler(row.depth, row.rotation);
    write(row.samples);
    EXPECT_EQ(take(row.posted.size()), row.posted);
}

// Buttons is 1 while the finger is down, so the release forced by the edge strip carries 1 and the
// one for a lifted finger 0. With filter depth 2 the press comes with the second sample but at the
// first one's point, (10, 10), and the release is posted at the last raw sample, (22, 22), not at
// the filtered (20, 20). For an empty list take still waits out its quiet time, so a stray event
// would be seen.
INSTANTIATE_TEST_SUITE_P(Input, TouchStream,
    ::testing::Values(StreamRow { "PressMoveRelease", 1, 0, { { 10, 20, true }, { 30, 40, true }, { 30, 40, false } },
                          { { P, { 10, 20, 0 }, 1 }, { M, { 30, 40, 0 }, 1 }, { R, { 30, 40, 0 }, 0 } } },
        StreamRow { "UnchangedPointPostsNoMove", 1, 0, { { 10, 20, true }, { 10, 20, true }, { 10, 20, false } },
            { { P, { 10, 20, 0 }, 1 }, { R, { 10, 20, 0 }, 0 } } },
        StreamRow { "Rotation90", 1, 90, { { 10, 20, true }, { 10, 20, false } },
            { { P, { 20, 790, 0 }, 1 }, { R, { 20, 790, 0 }, 0 } } },
        StreamRow { "Rotation180", 1, 180, { { 10, 20, true }, { 10, 20, false } },
            { { P, { 790, 460, 0 }, 1 }, { R, { 790, 460, 0 }, 0 } } },
        StreamRow { "Rotation270", 1, 270, { { 10, 20, true }, { 10, 20, false } },
            { { P, { 460, 10, 0 }, 1 }, { R, { 460, 10, 0 }, 0 } } },
        // Sliding into the right-hand strip releases at the last point; the
        // next sample in the strip presses anew.
        StreamRow { "EdgeStripReleasesAndPressesAnew", 1, 0,
            { { 790, 100, true }, { 797, 100, true }, { 798, 100, true }, { 798, 100, false } },
            { { P, { 790, 100, 0 }, 1 }, { R, { 790, 100, 0 }, 1 }, { P, { 798, 100, 0 }, 1 },
                { R, { 798, 100, 0 }, 0 } } },
        StreamRow { "OutOfRangePressIsDropped", 1, 0, { { 900, 100, true }, { 900, 100, false } }, {} },
        StreamRow { "FilterDepth2", 2, 0, { { 10, 10, true }, { 20, 20, true }, { 22, 22, true }, { 22, 22, false } },
            { { P, { 10, 10, 0 }, 1 }, { M, { 20, 20, 0 }, 1 }, { R, { 22, 22, 0 }, 0 } } },
        StreamRow { "FilterDepth4WaitsForAFullWindow", 4, 0,
            { { 10, 10, true }, { 400, 400, true }, { 12, 13, true }, { 14, 16, true }, { 14, 16, false } },
            { { P, { 12, 13, 0 }, 1 }, { R, { 14, 16, 0 }, 0 } } }),
    [](const auto& info) { return info.param.name; });

TEST_F(TouchDevice, MissingDeviceIsRetriedWithBackoffAndPicksUpOnceItAppears)
{
    EventDeviceTouchHandler* handler = startHandler(1, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // 20, 40, 80, 160 ms: a handful of attempts, not a spin.
    EXPECT_LE(handler->openAttempts(), 6);
    // With those delays, attempts fall at about 0, 20, 60, 140 and 300 ms, so some five fit into
    // the sleep; the bounds 2 and 6 leave room for a slow machine.
    EXPECT_GE(handler->openAttempts(), 2);
    makeFifo();
    // No pause is needed before this: the open inside write returns only once a retry has opened
    // the new FIFO.
    write({ { 10, 20, true }, { 10, 20, false } });
    EXPECT_EQ(take(2), (std::vector<Posted> { { P, { 10, 20, 0 }, 1 }, { R, { 10, 20, 0 }, 0 } }));
    EXPECT_FALSE(manager->touchDriverFailed());
}

TEST_F(TouchDevice, StopEndsABlockedReadAtOnce)
{
    makeFifo();
    EventDeviceTouchHandler* handler = startHandler(1, 0);
    // Gives the thread time to block; nothing in this test writes to the FIFO.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto start = std::chrono::steady_clock::now();
    manager->stopTouch();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(handler->touchThreadId(), 0u);
}

TEST_F(TouchDevice, CalibrationIsStoredAndADegenerateOneKeepsIt)
{
    EventDeviceTouchHandler handler(InputManager::c_touchDevice, 1);
    handler.setNvData(&nv);
    EXPECT_FALSE(handler.isCalibrated());
    ASSERT_TRUE(handler.calculateCalibration({ 500, 3600, 0 }, { 3500, 600, 0 }, {}, { 100, 80, 0 }, { 700, 400, 0 }));
    // One byte more than getNv is told it may fill, and zeroed, so the text stays terminated.
    char record[81] = {};
    ASSERT_GT(nv.getNv("cal", record, 80), 0);
    EXPECT_STREQ(record, "13107 0 100 0 -6990 30406880 65536 0");

    // Both raw points are the same, so there is no span to scale by; the stored record has to
    // survive the refusal.
    EXPECT_FALSE(handler.calculateCalibration({ 500, 3600, 0 }, { 500, 3600, 0 }, {}, { 100, 80, 0 }, { 700, 400, 0 }));
    ASSERT_GT(nv.getNv("cal", record, 80), 0);
    EXPECT_STREQ(record, "13107 0 100 0 -6990 30406880 65536 0");

    // A fresh handler on the same store has the calibration without computing it.
    EventDeviceTouchHandler next(InputManager::c_touchDevice, 1);
    next.setNvData(&nv);
    EXPECT_TRUE(next.isCalibrated());
    // The scale 600 * 65536 / 3000 = 13107.2 is cut to 13107, so x becomes (13107 * 3500 + 100) /
    // 65536 = 699.99, cut to 699 instead of the target's 700.
    EXPECT_EQ(next.calibratePoint({ 3500, 600, 0 }), (EventPoint { 699, 399, 0 }));
}

TEST_F(TouchDevice, CalibratedStreamLandsOnTheTargets)
{
    // Stored before startHandler hands over nv. Unmapped, the raw y of 3600 would lie far off the
    // 480-row screen.
    nv.setNv("cal", "13107 0 100 0 -6990 30406880 65536 0");
    makeFifo();
    startHandler(1, 0);
    write({ { 500, 3600, true }, { 3500, 600, true }, { 3500, 600, false } });
    EXPECT_EQ(take(3),
        (std::vector<Posted> { { P, { 100, 80, 0 }, 1 }, { M, { 699, 399, 0 }, 1 }, { R, { 699, 399, 0 }, 0 } }));
}

} // namespace
