// Whether the blitter takes a draw of the screen painter: each reason it
// declines for, the kinds of draw a reason does not apply to, and which
// reason is named when several hold.
#include "imx/C2dDecline.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kind = C2dDraw::Kind;

// A draw the blitter takes, of that kind.
C2dDraw taken(Kind kind)
{
    C2dDraw draw;
    draw.kind = kind;
    // These three flags clear the conditions that would decline a plain copy. The rest of the
    // draw, marks, grey and factors, stays at its defaults, so a row that changes one member tests
    // one reason.
    draw.blitterTarget = true;
    draw.blitterImage = true;
    draw.prepared = true;
    return draw;
}

// One case of the table. The draw is held by value and is complete when the suite is instantiated,
// so a row needs no blitter and no fixture state.
struct DeclineRow {
    const char* name;
    C2dDraw draw;
    C2dDecline expected;
};

// Starts from a draw that is taken and applies one edit. The parameter is a plain function
// pointer, so the lambdas passed in the table must not capture anything.
C2dDraw with(Kind kind, void (*change)(C2dDraw&))
{
    C2dDraw draw = taken(kind);
    change(draw);
    return draw;
}

class C2dDeclineCheck : public ::testing::TestWithParam<DeclineRow> { };

TEST_P(C2dDeclineCheck, NamesTheReason)
{
    // Both sides are cast to int so that a mismatch prints as two numbers instead of an enum class
    // value without a print operator.
    EXPECT_EQ(static_cast<int>(c2dDecline(GetParam().draw)), static_cast<int>(GetParam().expected));
}

// Factors count in 256ths: 65536 / 256 is exactly 256 times and is taken, 65537 is one step over
// and is declined. The rows with two conditions fix the order Marks, ImageClass, Grey,
// NotPrepared, Surface, Scale, one neighbouring pair at a time, so swapping two adjacent checks
// fails a row. A stale surface declines a copy but not a scaled copy, and grey does not decline a
// fill. The names become test name suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Rows, C2dDeclineCheck,
    ::testing::Values(DeclineRow { "AFillIsTaken", taken(Kind::Fill), C2dDecline::None },
        DeclineRow { "ACopyIsTaken", taken(Kind::Copy), C2dDecline::None },
        DeclineRow { "AScaledCopyIsTaken", taken(Kind::ScaledCopy), C2dDecline::None },
        DeclineRow { "MarkedImage", with(Kind::Copy, [](C2dDraw& d) { d.marked = true; }), C2dDecline::Marks },
        DeclineRow {
            "MarkedScaledImage", with(Kind::ScaledCopy, [](C2dDraw& d) { d.marked = true; }), C2dDecline::Marks },
        DeclineRow {
            "PlainImage", with(Kind::Copy, [](C2dDraw& d) { d.blitterImage = false; }), C2dDecline::ImageClass },
        DeclineRow { "PlainScaledImage", with(Kind::ScaledCopy, [](C2dDraw& d) { d.blitterImage = false; }),
            C2dDecline::ImageClass },
        DeclineRow { "GreyCopy", with(Kind::Copy, [](C2dDraw& d) { d.grey = true; }), C2dDecline::Grey },
        DeclineRow { "GreyScaledCopy", with(Kind::ScaledCopy, [](C2dDraw& d) { d.grey = true; }), C2dDecline::Grey },
        DeclineRow { "GreyFillIsTakenWithItsColourGreyed", with(Kind::Fill, [](C2dDraw& d) { d.grey = true; }),
            C2dDecline::None },
        DeclineRow {
            "StaleSurface", with(Kind::Copy, [](C2dDraw& d) { d.prepared = false; }), C2dDecline::NotPrepared },
        DeclineRow { "StaleSurfaceOfAScaledCopyIsPreparedFirst",
            with(Kind::ScaledCopy, [](C2dDraw& d) { d.prepared = false; }), C2dDecline::None },
        DeclineRow { "FillOfABufferWithoutSurface", with(Kind::Fill, [](C2dDraw& d) { d.blitterTarget = false; }),
            C2dDecline::Surface },
        DeclineRow { "CopyOntoABufferWithoutSurface", with(Kind::Copy, [](C2dDraw& d) { d.blitterTarget = false; }),
            C2dDecline::Surface },
        DeclineRow { "ScaledCopyOntoABufferWithoutSurface",
            with(Kind::ScaledCopy, [](C2dDraw& d) { d.blitterTarget = false; }), C2dDecline::Surface },
        DeclineRow {
            "WiderThan256Times", with(Kind::ScaledCopy, [](C2dDraw& d) { d.scaleX = 65537; }), C2dDecline::Scale },
        DeclineRow {
            "HigherThan256Times", with(Kind::ScaledCopy, [](C2dDraw& d) { d.scaleY = 65537; }), C2dDecline::Scale },
        DeclineRow { "Exactly256TimesIsTaken", with(Kind::ScaledCopy, [](C2dDraw& d) { d.scaleX = d.scaleY = 65536; }),
            C2dDecline::None },
        DeclineRow {
            "TheFactorsOfACopyAreNotAsked", with(Kind::Copy, [](C2dDraw& d) { d.scaleX = 65537; }), C2dDecline::None },
        DeclineRow { "MarksComeBeforeTheImageClass",
            with(Kind::Copy, [](C2dDraw& d) { d.marked = true, d.blitterImage = false; }), C2dDecline::Marks },
        DeclineRow { "TheImageClassComesBeforeGrey",
            with(Kind::Copy, [](C2dDraw& d) { d.blitterImage = false, d.grey = true; }), C2dDecline::ImageClass },
        DeclineRow { "GreyComesBeforeAStaleSurface",
            with(Kind::Copy, [](C2dDraw& d) { d.grey = true, d.prepared = false; }), C2dDecline::Grey },
        DeclineRow { "TheImageComesBeforeTheBuffer",
            with(Kind::Copy, [](C2dDraw& d) { d.prepared = false, d.blitterTarget = false; }),
            C2dDecline::NotPrepared },
        DeclineRow { "TheBufferComesBeforeTheScale",
            with(Kind::ScaledCopy, [](C2dDraw& d) { d.blitterTarget = false, d.scaleX = 65537; }),
            C2dDecline::Surface }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
