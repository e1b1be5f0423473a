/*
 * Checks the arithmetic between a raw sample and a screen point, with no device, thread or
 * application object involved. Calibration maps raw to screen coordinates in fixed point, geometry
 * clamps and rotates the result, the filter averages a sliding window, and the dead zone holds
 * back small moves. Mostly these are tables of rows, each with its inputs and the exact integers
 * expected, so a change in rounding shows up as a failure.
 */
#include "input/TouchCalibration.h"
#include "input/TouchDeadZone.h"
#include "input/TouchFilter.h"
#include "input/TouchGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(TouchCalibration, ExamplePointsGiveTheStoredRecord)
{
    TouchCalibration cal;
    ASSERT_TRUE(TouchCalibration::compute(
        { 500, 3600, 0 }, { 3500, 600, 0 }, {}, { 100, 80, 0 }, { 700, 400, 0 }, false, false, cal));
    // A scale is screen span * 65536 / raw span: 600 * 65536 / 3000 gives 13107 and 320 * 65536 /
    // -3000 gives -6990. The offsets are scaled as well: x is 100 * 65536 - 13107 * 500 = 100,
    // equal to the target's x only by coincidence, and y is 80 * 65536 + 6990 * 3600 = 30406880.
    EXPECT_EQ(cal.format(), "13107 0 100 0 -6990 30406880 65536 0");
    EXPECT_EQ(cal.apply({ 500, 3600, 0 }), (EventPoint { 100, 80, 0 }));
    // One short of the target in both axes, because scales and results are cut: y is (30406880 -
    // 6990 * 600) / 65536 = 399.98, so 399.
    EXPECT_EQ(cal.apply({ 3500, 600, 0 }), (EventPoint { 699, 399, 0 }));
}

struct DegenerateRow {
    const char* name;
    EventPoint raw0, raw2;
};

class DegenerateCalibration : public ::testing::TestWithParam<DegenerateRow> { };

TEST_P(DegenerateCalibration, LeavesTheGoodMappingAlone)
{
    TouchCalibration good = TouchCalibration::parse("13107 0 100 0 -6990 30406880 65536 0");
    // Starts as a copy of the good mapping, so a compute that wrote some values before it failed
    // would show in the comparison.
    TouchCalibration cal = good;
    EXPECT_FALSE(TouchCalibration::compute(
        GetParam().raw0, GetParam().raw2, {}, { 100, 80, 0 }, { 700, 400, 0 }, false, false, cal));
    EXPECT_EQ(cal, good);
}

// The first three rows have a raw span of 0 in one or both axes. In the last the spans are fine
// but too large: 600 * 65536 / 100000000 is 0.39, which is cut to a scale of 0.
INSTANTIATE_TEST_SUITE_P(Input, DegenerateCalibration,
    ::testing::Values(DegenerateRow { "RepeatedPoint", { 500, 3600, 0 }, { 500, 3600, 0 } },
        DegenerateRow { "SameRawX", { 500, 3600, 0 }, { 500, 600, 0 } },
        DegenerateRow { "SameRawY", { 500, 3600, 0 }, { 3500, 3600, 0 } },
        DegenerateRow { "ScaleRoundsToZero", { 0, 0, 0 }, { 100000000, 90000000, 0 } }),
    [](const auto& info) { return info.param.name; });

TEST(TouchCalibration, ThreePointSwapsAxesWhenTheTopRightSampleSaysSo)
{
    // The controller's y runs along the screen's x: top right differs from
    // top left in raw y only.
    TouchCalibration cal;
    // The samples are top left, bottom right and top right. Raw y going from 500 to 3500 drives
    // screen x from 100 to 700, and raw x falling from 3600 to 600 drives screen y from 80 to 400.
    ASSERT_TRUE(TouchCalibration::compute(
        { 3600, 500, 0 }, { 600, 3500, 0 }, { 3600, 3500, 0 }, { 100, 80, 0 }, { 700, 400, 0 }, true, false, cal));
    EXPECT_TRUE(cal.swapAxes);
    EXPECT_EQ(cal.apply({ 3600, 500, 0 }), (EventPoint { 100, 80, 0 }));
}

struct RecordRow {
    const char* name;
    const char* text;
    TouchCalibration expected;
};

class CalibrationRecord : public ::testing::TestWithParam<RecordRow> { };

TEST_P(CalibrationRecord, Reads)
{
    EXPECT_EQ(TouchCalibration::parse(GetParam().text), GetParam().expected);
}

// Seven numbers and a swap flag; whatever is absent or unreadable becomes 0 or false, and a number
// too big for an int stops at its maximum.
INSTANTIATE_TEST_SUITE_P(Input, CalibrationRecord,
    ::testing::Values(RecordRow { "ShortRecordZeroesTheRest", "1 2 3", { 1, 2, 3, 0, 0, 0, 0, false } },
        RecordRow {
            "SwapFlag", "13107 0 100 0 -6990 30406880 65536 1", { 13107, 0, 100, 0, -6990, 30406880, 65536, true } },
        RecordRow { "SevenValuesNoSwap", "13107 0 100 0 -6990 30406880 65536",
            { 13107, 0, 100, 0, -6990, 30406880, 65536, false } },
        RecordRow { "GarbageReadsAsZero", "x y", { 0, 0, 0, 0, 0, 0, 0, false } },
        RecordRow { "HugeNumberSaturates", "99999999999999999999", { 2147483647, 0, 0, 0, 0, 0, 0, false } }),
    [](const auto& info) { return info.param.name; });

TEST(TouchCalibration, ZeroScaleFromABadRecordDoesNotDivideByZero)
{
    // Only three values are given, so the seventh, the divisor that is 65536 in a full record,
    // reads as 0. The point then has to come back unchanged.
    TouchCalibration cal = TouchCalibration::parse("1 2 3");
    EXPECT_EQ(cal.apply({ 5, 6, 0 }), (EventPoint { 5, 6, 0 }));
}

struct ClampRow {
    const char* name;
    int width, touchWidth;
    int x;
    int expectedX;
    bool outOfRange, atEdge, outside;
};

class EdgeStrip : public ::testing::TestWithParam<ClampRow> { };

TEST_P(EdgeStrip, ClampsAndFlags)
{
    const ClampRow& row = GetParam();
    TouchGeometry g { row.width, 480, row.touchWidth, 0, 0 };
    TouchGeometry::Clamped c = g.clamp({ row.x, 100, 0 });
    EXPECT_EQ(c.point.x, row.expectedX);
    EXPECT_EQ(c.point.y, 100);
    EXPECT_EQ(c.outOfRange, row.outOfRange);
    EXPECT_EQ(c.atEdge, row.atEdge);
    EXPECT_EQ(c.outside, row.outside);
}

// On an 800-wide screen the strip is the last four columns, 796 to 799. A touch width of 0, or one
// below the screen's, means the screen is the limit, so 850 clamps to 799 even with a width of
// 600. With 1024, x = 900 is kept and flagged outside, while 1024 clamps to 1023. A clamped point
// sets outOfRange alone, though 799 itself lies in the strip.
INSTANTIATE_TEST_SUITE_P(Input, EdgeStrip,
    ::testing::Values(ClampRow { "Inside", 800, 0, 795, 795, false, false, false },
        ClampRow { "EdgeStripStart", 800, 0, 796, 796, false, true, false },
        ClampRow { "EdgeStrip", 800, 0, 797, 797, false, true, false },
        ClampRow { "LastColumn", 800, 0, 799, 799, false, true, false },
        ClampRow { "PastRight", 800, 0, 800, 799, true, false, false },
        ClampRow { "Negative", 800, 0, -3, 0, true, false, false },
        ClampRow { "WiderTouchAreaIsOutside", 800, 1024, 900, 900, false, false, true },
        ClampRow { "PastWiderTouchArea", 800, 1024, 1024, 1023, true, false, false },
        ClampRow { "NarrowTouchAreaIsScreen", 800, 600, 850, 799, true, false, false }),
    [](const auto& info) { return info.param.name; });

struct RotationRow {
    const char* name;
    int rotation;
    EventPoint in, out;
};

class TouchRotation : public ::testing::TestWithParam<RotationRow> { };

// target gives the unrotated point that has to be touched to hit a button's centre, so rotating it
// must give that centre for each angle in the table.
TEST_P(TouchRotation, TurnsThePointAndTheTargetIsItsInverse)
{
    const RotationRow& row = GetParam();
    TouchGeometry g { 800, 480, 0, 0, row.rotation };
    EXPECT_EQ(g.rotate(row.in), row.out);
    // A button spanning 10..29, 20..39 (centre 20, 30).
    EXPECT_EQ(g.rotate(g.target(10, 20, 29, 39)), (EventPoint { 20, 30, 0 }));
}

// On 800x480, 90 maps (x, y) to (y, 800 - x), 180 to (800 - x, 480 - y) and 270 to (480 - y, x).
// Other angles leave the point alone.
INSTANTIATE_TEST_SUITE_P(Input, TouchRotation,
    ::testing::Values(RotationRow { "None", 0, { 10, 20, 0 }, { 10, 20, 0 } },
        RotationRow { "R90", 90, { 10, 20, 0 }, { 20, 790, 0 } },
        RotationRow { "R180", 180, { 10, 20, 0 }, { 790, 460, 0 } },
        RotationRow { "R270", 270, { 10, 20, 0 }, { 460, 10, 0 } },
        RotationRow { "OddValueLeavesIt", 45, { 10, 20, 0 }, { 10, 20, 0 } }),
    [](const auto& info) { return info.param.name; });

TEST(TouchRotation, TargetOnAQuarterTurnedScreen)
{
    TouchGeometry g { 800, 480, 0, 0, 90 };
    // Rotating this back gives (20, 800 - 770) = (20, 30), the button's centre.
    EXPECT_EQ(g.target(10, 20, 29, 39), (EventPoint { 770, 20, 0 }));
}

struct FilterRow {
    const char* name;
    int depth;
    std::vector<EventPoint> samples;
    std::vector<std::optional<EventPoint>> reports;
};

class FilterDepth : public ::testing::TestWithParam<FilterRow> { };

TEST_P(FilterDepth, AveragesTheWindowWithoutItsOutlier)
{
    const FilterRow& row = GetParam();
    TouchFilter filter(row.depth);
    std::vector<std::optional<EventPoint>> reports;
    // One entry per sample, empty ones included, so the table fixes when a report comes as well as
    // its value.
    for (const EventPoint& p : row.samples)
        reports.push_back(filter.add(p));
    EXPECT_EQ(reports, row.reports);
}

// No report comes until the window is full; then the sample farthest from the last report is
// dropped and the rest averaged. At depth 2, 10 and 20 give 10, as 20 is farther from the initial
// 0; next, 20 and 22 give 20, as 22 is farther from 10. At depth 3, 9 is dropped and (1 + 2) / 2
// is cut to 1.
INSTANTIATE_TEST_SUITE_P(Input, FilterDepth,
    ::testing::Values(
        // The spike (400, 400) is farthest from the last report (0, 0) and is left out.
        FilterRow { "Depth4FirstReportOnFourthSample", 4,
            { { 10, 10, 0 }, { 400, 400, 0 }, { 12, 13, 0 }, { 14, 16, 0 } },
            { std::nullopt, std::nullopt, std::nullopt, EventPoint { 12, 13, 0 } } },
        FilterRow { "Depth2SlidesOneSampleAtATime", 2, { { 10, 10, 0 }, { 20, 20, 0 }, { 22, 22, 0 } },
            { std::nullopt, EventPoint { 10, 10, 0 }, EventPoint { 20, 20, 0 } } },
        FilterRow { "Depth3RoundsTowardZero", 3, { { 1, 1, 0 }, { 2, 2, 0 }, { 9, 9, 0 } },
            { std::nullopt, std::nullopt, EventPoint { 1, 1, 0 } } }),
    [](const auto& info) { return info.param.name; });

TEST(TouchFilter, ReleaseStartsAnEmptyWindow)
{
    TouchFilter filter(2);
    filter.add({ 5, 5, 0 });
    filter.release();
    // Had the sample from before the release stayed in the window, this one would fill it and
    // bring a report.
    EXPECT_FALSE(filter.add({ 7, 7, 0 }));
    EXPECT_TRUE(filter.add({ 7, 7, 0 }));
}

TEST(TouchDeadZone, HoldsBackSmallMovesUntilTheFirstLargeOne)
{
    TouchDeadZone zone;
    zone.press({ 100, 100, 0 });
    EXPECT_FALSE(zone.passes({ 105, 104, 0 })); // 6.4
    EXPECT_FALSE(zone.passes({ 106, 105, 0 })); // 7.8
    EXPECT_TRUE(zone.passes({ 107, 106, 0 })); // 9.2
    // Just one unit from the previous point, yet it passes: small steps are no longer held back
    // once a large move got through.
    EXPECT_TRUE(zone.passes({ 107, 107, 0 }));
    zone.press({ 50, 50, 0 });
    // A new press arms the zone again around its own point.
    EXPECT_FALSE(zone.passes({ 51, 50, 0 }));
}

} // namespace
