// The gesture recogniser on synthetic strokes with a trained network, a
// driven clock and recorded events: every gesture code and its external
// button (32 to 42), speed classes, double taps and their time limit, two
// fingers, a release by another finger, the report switch and stroke
// reduction.
#include "input/Gesture.h"
#include "support/LineCollector.h"
#include "support/TempSysRoot.h"

#include "base/TimerManager.h"
#include "event/Event.h"
#include "event/MouseEvent.h"
#include "event/SensorEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int c_height = 480;

std::atomic<uint64_t> g_timerNow { 1000 };

uint64_t timerClock()
{
    return g_timerNow.load();
}

// Trained once for the whole binary: every test loads these weights.
const std::vector<float>& trainedWeights()
{
    static const std::vector<float> weights = [] {
        GestureNet net("/nonexistent/gesture.weights");
        return net.weights();
    }();
    return weights;
}

struct Posted {
    uint32_t type;
    uint16_t value;
    bool operator==(const Posted&) const = default;
};

struct Report {
    int32_t code, speed, value;
};

class GestureTest : public SysRootTest {
protected:
    void SetUp() override
    {
        const std::vector<float>& weights = trainedWeights();
        std::filesystem::create_directories(sysroot.path("/opt/qel"));
        sysroot.write("/opt/qel/gesture.weights",
            std::string(reinterpret_cast<const char*>(weights.data()), weights.size() * sizeof(float)));
        gesture = std::make_unique<Gesture>(20, std::make_unique<GestureNet>(), c_height, timers);
        ASSERT_EQ(gesture->getState(), Gesture::Ready);
        gesture->setClock([this] { return now; });
        gesture->setPoster([this](Event* event) {
            auto* sensor = static_cast<SensorEvent*>(event);
            posted.push_back({ event->getType(), sensor->getValue() });
            delete event;
        });
        gesture->setReporter([this](uint16_t port, uint16_t address, uint16_t id, uint16_t flag, int32_t code,
                                 int32_t speed, int32_t value) {
            EXPECT_EQ(port, 1);
            EXPECT_EQ(address, 1);
            EXPECT_EQ(id, 600);
            EXPECT_EQ(flag, 0);
            reports.push_back({ code, speed, value });
        });
    }
    void touch(uint32_t type, int x, int y, int contact = 1)
    {
        gesture->processTouch(MouseEvent(type, EventPoint { x, y, contact }, 1));
    }
    // A stroke through screen points over ms, evenly in time.
    void stroke(const std::vector<std::pair<int, int>>& points, int64_t ms, int contact = 1)
    {
        touch(0x2, points.front().first, points.front().second, contact);
        const int64_t start = now;
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            now = start + ms * static_cast<int64_t>(i) / static_cast<int64_t>(points.size() - 1);
            touch(0x8, points[i].first, points[i].second, contact);
        }
        now = start + ms;
        touch(0x4, points.back().first, points.back().second, contact);
    }
    std::vector<Posted> buttonsOf(uint16_t button) const
    {
        return { { Event::ExtButtonPress, button }, { Event::ExtButtonRelease, button } };
    }

    TimerManager timers { timerClock };
    int64_t now = 100000;
    std::unique_ptr<Gesture> gesture;
    std::vector<Posted> posted;
    std::vector<Report> reports;
};

struct StrokeRow {
    const char* name;
    std::vector<std::pair<int, int>> points;
    int64_t ms;
    int code;
    int speed;
};

class GestureStrokes : public GestureTest, public ::testing::WithParamInterface<StrokeRow> { };

TEST_P(GestureStrokes, GiveTheirCodeAndExternalButton)
{
    const StrokeRow& row = GetParam();
    stroke(row.points, row.ms);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, row.code);
    EXPECT_EQ(reports[0].speed, row.speed);
    EXPECT_EQ(posted, buttonsOf(GestureTable[row.code].button));
    EXPECT_EQ(gesture->getState(), Gesture::Ready);
}

std::vector<std::pair<int, int>> screenLine(int x0, int y0, int x1, int y1)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i <= 20; ++i)
        out.emplace_back(x0 + (x1 - x0) * i / 20, y0 + (y1 - y0) * i / 20);
    return out;
}

std::vector<std::pair<int, int>> screenCircle(double startDegrees, bool clockwise)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i <= 36; ++i) {
        const double a = (startDegrees + (clockwise ? -10.0 : 10.0) * i) * M_PI / 180.0;
        out.emplace_back(400 + static_cast<int>(std::lround(100 * std::cos(a))),
            240 - static_cast<int>(std::lround(100 * std::sin(a))));
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Gesture, GestureStrokes,
    ::testing::Values(StrokeRow { "downIn300ms", screenLine(100, 100, 100, 300), 300, 2, 2 },
        StrokeRow { "upIn150ms", screenLine(300, 400, 300, 150), 150, 1, 1 },
        StrokeRow { "rightIn600ms", screenLine(100, 200, 500, 200), 600, 3, 3 },
        StrokeRow { "leftIn400ms", screenLine(600, 240, 200, 240), 400, 4, 2 },
        StrokeRow { "clockwiseFromTheLeft", screenCircle(180, true), 800, 5, 3 },
        StrokeRow { "clockwiseFromTheTop", screenCircle(90, true), 300, 5, 1 },
        StrokeRow { "counterClockwiseFromTheLeft", screenCircle(180, false), 500, 6, 2 },
        StrokeRow { "counterClockwiseFromTheRight", screenCircle(0, false), 900, 6, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

struct TapRow {
    const char* name;
    int64_t secondReleaseMs; // after the first press
    int speed; // 0: no gesture
};

class GestureTaps : public GestureTest, public ::testing::WithParamInterface<TapRow> { };

TEST_P(GestureTaps, TwoTapsPairWithinTheirTime)
{
    const TapRow& row = GetParam();
    const int64_t start = now;
    touch(0x2, 200, 200);
    now = start + 40;
    touch(0x4, 200, 200);
    now = start + row.secondReleaseMs - 40;
    touch(0x2, 208, 206);
    now = start + row.secondReleaseMs;
    touch(0x4, 208, 206);
    if (row.speed == 0) {
        EXPECT_TRUE(reports.empty());
        EXPECT_TRUE(posted.empty());
        return;
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 7);
    EXPECT_EQ(reports[0].value, row.secondReleaseMs);
    EXPECT_EQ(reports[0].speed, row.speed);
    EXPECT_EQ(posted, buttonsOf(38));
}

INSTANTIATE_TEST_SUITE_P(Gesture, GestureTaps,
    ::testing::Values(TapRow { "after500msClass3", 500, 3 }, TapRow { "after450msClass2", 450, 2 },
        TapRow { "after150msClass1", 150, 1 }, TapRow { "after760msNone", 760, 0 },
        TapRow { "after900msNone", 900, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// The recogniser's working lines go to the debug output, not to a category
// that is quiet by default.
TEST_F(GestureTest, TheRecognisersWorkingLinesArePrinted)
{
    LineCollector lines;
    stroke(screenLine(100, 100, 100, 300), 300);
    ASSERT_EQ(reports.size(), 1u);
    for (const char* text : { "Gesture::processTouch total distance: ", "Gesture::debugPoints",
             " Points:", "  Point 1: (100,380) (id=1)", "Gesture::recognizeGesture: topGesture=",
             "Gesture::recognizeGesture: nextGesture=", "Gesture::processTouch gesture recognized 2" })
        EXPECT_FALSE(lines.with(std::string("(zev.debug/debug) ") + text).empty()) << text;
}

TEST_F(GestureTest, AShortStrokeThatIsNoSecondTapGivesNothing)
{
    stroke(screenLine(100, 100, 125, 100), 100);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(posted.empty());
}

struct TwoFingerRow {
    const char* name;
    int x0, y0, x1, y1;
    int code;
};

class GestureTwoFingers : public GestureTest, public ::testing::WithParamInterface<TwoFingerRow> { };

// A second finger placed within 100 ms and 200 pixels of the first.
TEST_P(GestureTwoFingers, MakeTwoFingerStrokes)
{
    const TwoFingerRow& row = GetParam();
    touch(0x2, row.x0, row.y0, 1);
    now += 50;
    touch(0x2, row.x0 + 40, row.y0 + 40, 2);
    const auto points = screenLine(row.x0, row.y0, row.x1, row.y1);
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        now += 15;
        touch(0x8, points[i].first, points[i].second, 1);
        touch(0x8, points[i].first + 40, points[i].second + 40, 2);
    }
    // The second finger's release ends nothing.
    touch(0x4, row.x1 + 40, row.y1 + 40, 2);
    EXPECT_EQ(gesture->getState(), Gesture::Stroke);
    now += 15;
    touch(0x4, row.x1, row.y1, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, row.code);
    EXPECT_EQ(posted, buttonsOf(GestureTable[row.code].button));
}

INSTANTIATE_TEST_SUITE_P(Gesture, GestureTwoFingers,
    ::testing::Values(TwoFingerRow { "up", 300, 400, 300, 150, 8 }, TwoFingerRow { "down", 100, 100, 100, 300, 9 },
        TwoFingerRow { "right", 100, 200, 500, 200, 10 }, TwoFingerRow { "left", 600, 240, 200, 240, 11 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GestureTest, FingersAfterTheContactTimeOrFarAwayDoNotCount)
{
    touch(0x2, 100, 100, 1);
    g_timerNow += Gesture::c_contactMs;
    while (timers.fastThread().fireNext() || timers.slowThread().fireNext()) { }
    touch(0x2, 150, 100, 2);
    touch(0x4, 150, 100, 2);
    const auto points = screenLine(100, 100, 100, 300);
    for (std::size_t i = 1; i < points.size(); ++i) {
        now += 15;
        touch(i + 1 < points.size() ? 0x8 : 0x4, points[i].first, points[i].second, 1);
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 2);
}

TEST_F(GestureTest, ACircleWithTwoFingersGivesNothing)
{
    const auto points = screenCircle(180, true);
    touch(0x2, points[0].first, points[0].second, 1);
    touch(0x2, points[0].first + 30, points[0].second, 2);
    for (std::size_t i = 1; i < points.size(); ++i) {
        now += 20;
        touch(i + 1 < points.size() ? 0x8 : 0x4, points[i].first, points[i].second, 1);
    }
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(posted.empty());
}

TEST_F(GestureTest, TheReportSwitchTakesOnlyItsExactWordsAndButtonsArePostedEitherWay)
{
    for (const char* off : { "On", "off", "0", "yes", "" }) {
        gesture->setReportMode("on");
        gesture->setReportMode(off);
        EXPECT_FALSE(gesture->reportsToMaster()) << off;
    }
    for (const char* on : { "on", "ON", "1" }) {
        gesture->setReportMode("off");
        gesture->setReportMode(on);
        EXPECT_TRUE(gesture->reportsToMaster()) << on;
    }
    gesture->setReportMode("On");
    stroke(screenLine(100, 100, 100, 300), 300);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(posted, buttonsOf(33));
}

TEST_F(GestureTest, ResetEndsAStroke)
{
    touch(0x2, 100, 100);
    gesture->reset();
    touch(0x4, 100, 300);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(gesture->getState(), Gesture::Ready);
}

TEST(GestureReduce, TheClosestInnerPairMergesAndTheEndsStay)
{
    std::vector<EventPoint> stroke { { 0, 0, 1 }, { 10, 0, 1 }, { 13, 0, 1 }, { 30, 0, 1 }, { 31, 0, 1 },
        { 50, 0, 1 } };
    Gesture::reduce(stroke, 5);
    // (30, 31) is the closest pair that moves no end.
    EXPECT_EQ(
        stroke, (std::vector<EventPoint> { { 0, 0, 1 }, { 10, 0, 1 }, { 13, 0, 1 }, { 30, 0, 0 }, { 50, 0, 1 } }));
    Gesture::reduce(stroke, 2);
    EXPECT_EQ(stroke.size(), 3u);
    EXPECT_EQ(stroke.front(), (EventPoint { 0, 0, 1 }));
    EXPECT_EQ(stroke.back(), (EventPoint { 50, 0, 1 }));
}

} // namespace
