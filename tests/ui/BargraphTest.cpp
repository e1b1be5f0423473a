// Bargraph models and their level arithmetic: the value type a range picks,
// the "$" codes, level to pixel and back (equal and reversed bounds
// included), clamping, the attribute tokens, the level from the master and
// the bargraph commands.
#include "BargraphTestSupport.h"

#include "command/AddressCommandReceiver.h"
#include "command/CommandButton.h"
#include "event/AddressDispatcher.h"
#include "event/CommandData.h"
#include "ui/panel/PanelModelBuilder.h"

#include <cmath>
#include <cstring>

using namespace viewtest;
using namespace bartest;

namespace {

// --- chooseLevelType ---------------------------------------------------------

struct TypeRow {
    const char* name;
    int64_t low;
    int64_t high;
    uint32_t type;
};

class LevelTypes : public ::testing::TestWithParam<TypeRow> { };

TEST_P(LevelTypes, TheNarrowestTypeHoldsTheRange)
{
    EXPECT_EQ(Bargraph::levelTypeFor(GetParam().low, GetParam().high), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Bargraph, LevelTypes,
    ::testing::Values(TypeRow { "ByteRange", 0, 255, eVariantUByte }, TypeRow { "WordRange", 0, 256, eVariantUInt },
        TypeRow { "WordTop", 10, 65535, eVariantUInt }, TypeRow { "LongRange", 0, 65536, eVariantULong },
        TypeRow { "SignedByte", -127, 127, eVariantSByte },
        TypeRow { "MinusOneTwentyEightNeedsSInt", -128, 127, eVariantSInt },
        TypeRow { "SignedByteHighTooBig", -1, 128, eVariantSInt },
        TypeRow { "SignedWord", -32767, 32767, eVariantSInt },
        TypeRow { "MinusThirtyTwoSevenSixEightNeedsSLong", -32768, 0, eVariantSLong },
        TypeRow { "SignedLong", -5, 40000, eVariantSLong }),
    [](const auto& info) { return std::string(info.param.name); });

// --- "$" codes ------------------------------------------------------------------

struct CodeRow {
    const char* name;
    const wchar_t* text;
    int level;
    int state;
    const wchar_t* shown;
};

class LevelCodes : public ::testing::TestWithParam<CodeRow> { };

TEST_P(LevelCodes, AreReplacedByLevelFigures)
{
    const Bargraph::Range range { 10, 210, eVariantUByte, 255, false };
    const GfWideString shown
        = BargraphView::formatText(GfWideString(GetParam().text), range, ubyte(GetParam().level), GetParam().state);
    EXPECT_EQ(shown, GfWideString(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Bargraph, LevelCodes,
    ::testing::Values(CodeRow { "Value", L"v=$V", 110, 1, L"v=110" }, CodeRow { "LowerCase", L"$v", 110, 1, L"110" },
        CodeRow { "Adjusted", L"$A", 110, 1, L"100" }, CodeRow { "High", L"$H", 0, 1, L"210" },
        CodeRow { "Low", L"$L", 0, 1, L"10" }, CodeRow { "RangeSize", L"$R", 0, 1, L"200" },
        CodeRow { "Percent", L"$P%", 110, 1, L"50%" }, CodeRow { "PercentRounds", L"$P", 12, 1, L"1" },
        CodeRow { "State", L"#$S", 10, 2, L"#2" }, CodeRow { "Dollar", L"$$5", 10, 1, L"$5" },
        CodeRow { "UnknownCodeKeepsADollar", L"a$Xb", 10, 1, L"a$b" },
        CodeRow { "TrailingDollarCutsTheText", L"abc$", 10, 1, L"abc" },
        CodeRow { "Several", L"$V/$H", 60, 1, L"60/210" }),
    [](const auto& info) { return std::string(info.param.name); });

// A "$" alone is shown as it is; one in a longer text starts a code.
TEST(BargraphCodes, ALoneDollarIsNoCode)
{
    EXPECT_FALSE(BargraphView::hasLevelCode(GfWideString(L"$")));
    EXPECT_FALSE(BargraphView::hasLevelCode(GfWideString(L"a")));
    EXPECT_TRUE(BargraphView::hasLevelCode(GfWideString(L"$$")));
    EXPECT_TRUE(BargraphView::hasLevelCode(GfWideString(L"a$")));
}

TEST(BargraphCodes, HalfOfAByteRangeIsFiftyPercent)
{
    const Bargraph::Range range { 0, 255, eVariantUByte, 255, false };
    EXPECT_EQ(BargraphView::formatText(GfWideString(L"$P"), range, ubyte(128), 1), GfWideString(L"50"));
}

// --- levelToPixel / pixelToLevel ----------------------------------------------

struct PixelRow {
    const char* name;
    int64_t low;
    int64_t high;
    bool invert;
    int level;
    float pixel; // levelToPixel over a = 100, b = 0
};

class LevelPixels : public ::testing::TestWithParam<PixelRow> { };

TEST_P(LevelPixels, LevelToPixel)
{
    const PixelRow& row = GetParam();
    const Bargraph::Range range { row.low, row.high, eVariantSLong, 255, false };
    EXPECT_FLOAT_EQ(BargraphView::levelToPixel(range, row.invert, 100.0F, 0.0F, slong(row.level)), row.pixel);
}

INSTANTIATE_TEST_SUITE_P(Bargraph, LevelPixels,
    ::testing::Values(PixelRow { "Low", 0, 255, false, 0, 0.0F }, PixelRow { "High", 0, 255, false, 255, 100.0F },
        PixelRow { "Below", 0, 255, false, -5, 0.0F }, PixelRow { "Above", 0, 255, false, 300, 100.0F },
        PixelRow { "Middle", 0, 200, false, 50, 25.0F }, PixelRow { "Inverted", 0, 200, true, 50, 75.0F },
        PixelRow { "NegativeRange", -100, 100, false, 0, 50.0F },
        PixelRow { "EqualBoundsAtTheBound", 40, 40, false, 40, 0.0F },
        PixelRow { "EqualBoundsAbove", 40, 40, false, 41, 100.0F },
        PixelRow { "ReversedBounds", 200, 0, false, 100, 0.0F }),
    [](const auto& info) { return std::string(info.param.name); });

struct LevelRow {
    const char* name;
    int64_t low;
    int64_t high;
    bool invert;
    float pixel; // pixelToLevel over a = 100, b = 0
    int64_t level;
};

class PixelLevels : public ::testing::TestWithParam<LevelRow> { };

TEST_P(PixelLevels, PixelToLevel)
{
    const LevelRow& row = GetParam();
    const Bargraph::Range range { row.low, row.high, eVariantSLong, 255, false };
    EXPECT_EQ(BargraphView::pixelToLevel(range, row.invert, row.pixel, 100.0F, 0.0F).toInt64(), row.level);
}

INSTANTIATE_TEST_SUITE_P(Bargraph, PixelLevels,
    ::testing::Values(LevelRow { "AtTheNearEnd", 0, 255, false, 0.0F, 0 },
        LevelRow { "AtTheFarEnd", 0, 255, false, 100.0F, 255 },
        LevelRow { "BeyondTheEnds", 0, 255, false, 140.0F, 255 },
        LevelRow { "RoundsToNearest", 0, 255, false, 15.0F, 38 }, LevelRow { "Inverted", 0, 255, true, 15.0F, 217 },
        LevelRow { "NegativeRoundsAway", -100, 100, false, 24.9F, -50 },
        LevelRow { "EqualBounds", 7, 7, false, 50.0F, 7 }, LevelRow { "ReversedBounds", 10, 0, false, 50.0F, 5 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BargraphArithmetic, APixelSpanOfNothingGivesAnEndNotADivision)
{
    const Bargraph::Range range { 0, 255, eVariantUByte, 255, false };
    EXPECT_EQ(BargraphView::pixelToLevel(range, false, 10.0F, 10.0F, 10.0F).toInt64(), 0);
    EXPECT_EQ(BargraphView::pixelToLevel(range, false, 11.0F, 10.0F, 10.0F).toInt64(), 255);
    EXPECT_EQ(BargraphView::offsetLevel(range, false, 30.0F, 10.0F, 10.0F, ubyte(40)).toInt64(), 40);
}

TEST(BargraphArithmetic, TheWidestRangeTheMasterCanSendStaysDefined)
{
    // Differences of two 64-bit ends do not fit 64 bits: nothing overflows.
    const Bargraph::Range widest { INT64_MIN, INT64_MAX, eVariantSLong, INT64_MAX, false };
    EXPECT_EQ(
        BargraphView::centerValue(Bargraph::Range { INT64_MIN, INT64_MAX, eVariantSLong, 0, false }).toInt64(), -1);
    EXPECT_EQ(BargraphView::pixelToLevel(widest, false, 50.0F, 100.0F, 0.0F).toInt64(), 0);
    // A drag increment of the whole 64 bits moves to the end, not past it.
    const Bargraph::Range pushed { 0, 1000, eVariantSLong, INT64_MAX, false };
    EXPECT_EQ(BargraphView::offsetLevel(pushed, false, 90.0F, 100.0F, 0.0F, slong(0)).toInt64(), 1000);
    EXPECT_EQ(BargraphView::offsetLevel(pushed, true, 90.0F, 100.0F, 0.0F, slong(0)).toInt64(), 0);
    EXPECT_EQ(BargraphView::formatText(GfWideString(L"$R"), widest, slong(0), 1), GfWideString(L"-1"));
    EXPECT_EQ(BargraphView::formatText(GfWideString(L"$P"), widest, slong(0), 1), GfWideString(L"50"));
    // Two ends that single floats cannot tell apart, 4294967000 and
    // 4294967100, around a value between them.
    const Bargraph::Range close { 4294967000LL, 4294967100LL, eVariantULong, 0, false };
    nVariant inside(eVariantULong);
    inside.assignInt64(4294967050LL);
    EXPECT_FLOAT_EQ(BargraphView::fraction(close, inside), 0.5F);
}

// The relative (drag) mode's offset and the centre the centring modes
// return to, over a = 100, b = 0.
struct ModeRow {
    const char* name;
    int64_t low;
    int64_t high;
    int64_t increment;
    bool invert;
    float drag; // NaN: the centre value instead of an offset
    int start;
    int64_t level;
};

class LevelModes : public ::testing::TestWithParam<ModeRow> { };

TEST_P(LevelModes, DragsAndCentres)
{
    const ModeRow& row = GetParam();
    const Bargraph::Range range { row.low, row.high, eVariantSLong, row.increment, false };
    const nVariant result = std::isnan(row.drag)
        ? BargraphView::centerValue(range)
        : BargraphView::offsetLevel(range, row.invert, row.drag, 100.0F, 0.0F, slong(row.start));
    EXPECT_EQ(result.toInt64(), row.level);
}

INSTANTIATE_TEST_SUITE_P(Bargraph, LevelModes,
    ::testing::Values(ModeRow { "HalfTheBarIsHalfTheIncrement", 0, 255, 100, false, 50.0F, 10, 60 },
        ModeRow { "InvertedDragsTheOtherWay", 0, 255, 100, true, 50.0F, 60, 10 },
        ModeRow { "ClampedAtTheLowEnd", 0, 255, 100, true, 50.0F, 10, 0 },
        ModeRow { "ClampedAtTheHighEnd", 0, 255, 100, false, 500.0F, 10, 255 },
        ModeRow { "BackwardsDrag", 0, 255, 255, false, -20.0F, 100, 49 },
        ModeRow { "NegativeIncrementReverses", 0, 255, -100, false, 50.0F, 100, 50 },
        ModeRow { "NoIncrementNoChange", 0, 255, 0, false, 80.0F, 42, 42 },
        ModeRow { "CentreOfAByte", 0, 255, 0, false, NAN, 0, 127 },
        ModeRow { "CentreOfASignedRange", -5, 0, 0, false, NAN, 0, -3 },
        ModeRow { "CentreOfAnOddOffsetRange", 10, 21, 0, false, NAN, 0, 15 },
        ModeRow { "CentreOfEqualEnds", 8, 8, 0, false, NAN, 0, 8 }),
    [](const auto& info) { return std::string(info.param.name); });

// --- The model ------------------------------------------------------------------

class Bargraphs : public ViewTest { };

TEST_F(Bargraphs, LevelsAreClampedIntoTheRangeAndKeptInTheirType)
{
    auto bar = makeBar(0, 0, 100, 20, { { Bargraph::RangeLowToken, "10" }, { Bargraph::RangeHighToken, "200" } });
    bar->setLevel(slong(500));
    EXPECT_EQ(bar->getLevel().toInt64(), 200);
    bar->setLevel(slong(-4));
    EXPECT_EQ(bar->getLevel().toInt64(), 10);
    EXPECT_EQ(bar->getLevel().getType(), static_cast<uint32_t>(eVariantUByte));
}

TEST_F(Bargraphs, TokensSetTheBarUp)
{
    auto bar = makeBar(0, 0, 100, 20,
        { { Bargraph::DirectionToken, "horizontal" }, { Bargraph::LevelCodeToken, "7" },
            { Bargraph::LevelPortToken, "2" }, { Bargraph::ValueTypeToken, "sint" },
            { Bargraph::RangeLowToken, "-0x10" }, { Bargraph::RangeHighToken, "010" }, { Bargraph::RampUpToken, "10" },
            { Bargraph::LevelDownToken, "3" }, { Bargraph::FunctionToken, "dragCenter" },
            { Bargraph::SliderNameToken, "None" }, { Bargraph::DragIncrementToken, "-20" } });
    EXPECT_EQ(bar->getDirection(), Bargraph::Horizontal);
    EXPECT_EQ(bar->getLevelCode(), 7);
    EXPECT_EQ(bar->getLevelPort(), 2);
    EXPECT_EQ(bar->getLevel().getType(), static_cast<uint32_t>(eVariantSInt));
    EXPECT_EQ(bar->getRangeLow(), -16);
    EXPECT_EQ(bar->getRangeHigh(), 10) << "never octal";
    EXPECT_EQ(bar->getLevelRamp(true), 1000);
    EXPECT_EQ(bar->getLevelRamp(false), 300);
    EXPECT_FALSE(bar->isDisplayOnly());
    EXPECT_TRUE(bar->returnsToCenter());
    EXPECT_TRUE(bar->isDragMode());
    EXPECT_TRUE(bar->getSliderName().empty());
    EXPECT_EQ(bar->getRange().dragIncrement, -20);

    bar->setParameterNoScale(Bargraph::FunctionToken, "active", nullptr);
    EXPECT_FALSE(bar->returnsToCenter());
    EXPECT_FALSE(bar->isDragMode());
    bar->setParameterNoScale(Bargraph::ValueTypeToken, "quaternion", nullptr);
    EXPECT_EQ(bar->getLevel().getType(), static_cast<uint32_t>(eVariantSInt)) << "an unknown type keeps the type";
}

TEST_F(Bargraphs, ABarIsDisplayOnlyUntilItsFunctionSaysOtherwise)
{
    auto bar = makeBar(0, 0, 100, 20, { { Bargraph::LevelCodeToken, "3" } });
    show(*bar);
    EXPECT_TRUE(bar->isDisplayOnly());
    EXPECT_EQ(viewOf(*bar)->getLevelController(), nullptr);
    bar->setParameterNoScale(Bargraph::FunctionToken, "active", nullptr);
    viewOf(*bar)->createControllers();
    EXPECT_NE(viewOf(*bar)->getLevelController(), nullptr);
}

TEST_F(Bargraphs, TheMastersLevelMovesTheBarAndACodeOfZeroRegistersNone)
{
    auto bar
        = makeBar(0, 0, 100, 20, { { Bargraph::DirectionToken, "horizontal" }, { Bargraph::LevelCodeToken, "4" } });
    show(*bar);
    auto silent = makeBar(0, 30, 100, 20, { { Bargraph::DirectionToken, "horizontal" } });
    show(*silent);
    const nVariant value = ubyte(51);
    LevelDispatcher::getInstance()->setLevelValue(1, 4, &value, true);
    EXPECT_EQ(bar->getLevel().toInt64(), 51);
    EXPECT_FLOAT_EQ(viewOf(*bar)->getLevelPosition(), 20.0F);
    EXPECT_EQ(silent->getLevel().toInt64(), 0);
}

TEST_F(Bargraphs, AFingerOnTheBarHoldsItsViewWhileTheLevelIsStored)
{
    auto bar = makeBar(0, 0, 100, 20, { { Bargraph::DirectionToken, "horizontal" } });
    show(*bar);
    bar->setLevelHeld(true);
    bar->setLevel(ubyte(255));
    EXPECT_EQ(bar->getLevel().toInt64(), 255);
    EXPECT_FLOAT_EQ(viewOf(*bar)->getLevelPosition(), 0.0F);
}

TEST_F(Bargraphs, AVerticalBarFillsFromTheBottomUnlessInverted)
{
    auto bar = makeBar(0, 0, 20, 100, {});
    show(*bar);
    bar->setLevel(ubyte(64));
    // A quarter of 0..255 (64/255 of 100 pixels) over the bottom.
    EXPECT_NEAR(viewOf(*bar)->getLevelPosition(), 100.0F - 25.1F, 0.1F);
    CommandData invert;
    invert.id = Bargraph::SetInvert;
    invert.record<CmdWordsRecord>().values[0] = 1;
    bar->executeCommand(invert);
    EXPECT_NEAR(viewOf(*bar)->getLevelPosition(), 25.1F, 0.1F);
    bar->setLevel(ubyte(0));
    EXPECT_FLOAT_EQ(viewOf(*bar)->getLevelPosition(), 0.0F) << "state 1 over the whole area";
}

TEST_F(Bargraphs, RangeCommandsPickTheTypeAndClampTheLevel)
{
    auto bar = makeBar(0, 0, 100, 20, {});
    show(*bar);
    bar->setLevel(ubyte(200));
    CommandData command;
    command.id = Bargraph::SetRangeLow;
    command.record<CmdLongRecord>().value = -128;
    bar->executeCommand(command);
    command.id = Bargraph::SetRangeHigh;
    command.record<CmdLongRecord>().value = 127;
    bar->executeCommand(command);
    EXPECT_EQ(bar->getLevel().getType(), static_cast<uint32_t>(eVariantSInt));
    EXPECT_EQ(bar->getLevel().toInt64(), 127);
    command.id = Bargraph::SetRangeLow;
    command.record<CmdLongRecord>().value = -127;
    bar->executeCommand(command);
    EXPECT_EQ(bar->getLevel().getType(), static_cast<uint32_t>(eVariantSByte));

    command.id = Bargraph::SetDragIncrement;
    command.record<CmdLongRecord>().value = 40;
    bar->executeCommand(command);
    EXPECT_EQ(bar->getRange().dragIncrement, 40);

    command.id = Bargraph::SetSliderName;
    std::strcpy(command.record<CmdTextRecord>().text, "Knob");
    bar->executeCommand(command);
    EXPECT_EQ(bar->getSliderName(), "Knob");
    command.id = Bargraph::SetSliderColour;
    command.record<CmdU32Record>().value = 0xFFFF0000;
    bar->executeCommand(command);
    EXPECT_EQ(bar->getSliderColor(), 0xFFFF0000u);
}

TEST_F(Bargraphs, TheButtonCommandsReachTheBarByItsAddress)
{
    auto bar = makeBar(0, 0, 100, 20, { { Model::AddressCode, "20" }, { Model::AddressPort, "1" } });
    show(*bar);
    AddressCommandReceiver receiver(AddressDispatcher::getInstance());
    CommandButton group(receiver);
    const auto run = [&](std::string text) {
        return group.parseCommand(1, CommandButton::key(text.c_str()), text.data(), text.size());
    };
    EXPECT_NE(run("^GLH-20,1000"), 0);
    EXPECT_NE(run("^GLL-20,-1000"), 0);
    EXPECT_EQ(bar->getRangeHigh(), 1000);
    EXPECT_EQ(bar->getRangeLow(), -1000);
    EXPECT_EQ(bar->getLevel().getType(), static_cast<uint32_t>(eVariantSInt));
    EXPECT_NE(run("^BMF-20,0,%GH200%GL10%GG50"), 0);
    EXPECT_EQ(bar->getRangeHigh(), 200);
    EXPECT_EQ(bar->getRangeLow(), 10);
    EXPECT_EQ(bar->getRange().dragIncrement, 50);
    EXPECT_EQ(bar->getLevel().toInt64(), 10) << "clamped into the new range";
}

TEST_F(Bargraphs, TheModelBuilderMakesABargraphFromItsButtonType)
{
    PanelButtonRecord record;
    record.type = PanelButtonType::Bargraph;
    struct Sink : PageModelSink {
        Model* beginPage(PanelPageKind) override { return nullptr; }
        void addPage(const PanelPageRecord&, std::vector<std::unique_ptr<Model>> list,
            std::vector<std::unique_ptr<Model>>) override
        {
            buttons = std::move(list);
        }
        void dropPage() override { }
        std::vector<std::unique_ptr<Model>> buttons;
    } sink;
    PanelModelBuilder builder(sink);
    builder.beginPage(PanelPageKind::Page);
    builder.addButton(record);
    builder.addPage(PanelPageRecord());
    ASSERT_EQ(sink.buttons.size(), 1u);
    EXPECT_NE(dynamic_cast<Bargraph*>(sink.buttons[0].get()), nullptr);
}

} // namespace
