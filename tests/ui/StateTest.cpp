// A state's attribute tokens and the rules behind them.
#include "UiTestSupport.h"

#include "support/CategoryLogLines.h"
#include "support/TestDeadline.h"

#include <array>
#include <chrono>
#include <cstring>
#include <string>

using namespace uitest;

namespace {

class StateTokens : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        button = makeButton(nullptr, 0, 0, 200, 200, 1);
    }
    State& state() { return *button->getState(0); }
    void set(int token, const char* text, GfFixed scale = c_FixedOne)
    {
        state().setParameter(token, text, nullptr, scale, scale);
    }

    std::unique_ptr<Button> button;
};

// A text in hexadecimal groups from a page file, and what is kept of it.
struct HexTextRow {
    const char* name;
    const char* text;
    std::wstring kept;
    bool logged;
};

void PrintTo(const HexTextRow& row, std::ostream* out)
{
    *out << row.name;
}

class StateHexText : public StateTokens, public ::testing::WithParamInterface<HexTextRow> { };

// A character that is no digit ends the text there: the reader does not move
// past it, so a read that went on waiting for the end never ended.
TEST_P(StateHexText, KeepsTheGroupsBeforeAnythingElse)
{
    const HexTextRow& row = GetParam();
    CategoryLogLines log("button");
    XmlAttributes unicode;
    unicode.count = 1;
    std::strcpy(unicode.name, "unicode");
    std::strcpy(unicode.value, "1");
    {
        TestDeadline deadline(std::chrono::seconds(5));
        state().setParameter(State::Text, row.text, &unicode, c_FixedOne, c_FixedOne);
    }
    EXPECT_EQ(state().getText(), GfWideString(row.kept.begin(), row.kept.end()));
    EXPECT_EQ(log.contains(std::string("State::setParameter unicode text [") + row.text + "]"), row.logged)
        << log.text();
}

INSTANTIATE_TEST_SUITE_P(Texts, StateHexText,
    ::testing::Values(HexTextRow { "Groups", "004B0069", L"Ki", false },
        HexTextRow { "StrayLetterAfterAGroup", "004Bzz off", L"K", true },
        HexTextRow { "StrayLetterFirst", "zz004B", L"", true },
        HexTextRow { "StrayLetterInsideAGroup", "00410z420043", L"A", true },
        HexTextRow { "BlankBetweenGroups", "0041 0042", L"A", true },
        HexTextRow { "EightBitCharacter", "0041\3510042", L"A", true }, // \351 is 0xE9
        HexTextRow { "DigitsTooFewForALastGroup", "004100", L"A", true }, HexTextRow { "Empty", "", L"", false }),
    [](const auto& info) { return std::string(info.param.name); });

// Up to five two-digit layer numbers: a pair that is not two digits ends the
// list, and the layers after it keep their places (never 0, which would draw
// nothing).
TEST_F(StateTokens, DrawOrderEndsAtAPairThatIsNoHexadecimal)
{
    const std::array<uint8_t, 5> before = state().getDrawOrder();
    const std::pair<const char*, std::array<uint8_t, 5>> rows[] = {
        { "0504030201", { 5, 4, 3, 2, 1 } },
        { "02zz", { 2, before[1], before[2], before[3], before[4] } },
        { "0x05", before },
        { "01 02", { 1, before[1], before[2], before[3], before[4] } },
    };
    for (const auto& [text, order] : rows) {
        CategoryLogLines log("button");
        state().setDrawOrder(before);
        set(State::DrawOrder, text);
        EXPECT_EQ(state().getDrawOrder(), order) << text;
        EXPECT_EQ(log.contains("State::setParameter draw order"), order != rows[0].second) << text;
    }
}

TEST_F(StateTokens, JustificationNumbersBecomeFlags)
{
    const std::pair<const char*, uint32_t> rows[] = { { "0", 0 }, { "1", 0x11 }, { "2", 0x14 }, { "3", 0x12 },
        { "4", 0x41 }, { "5", 0x44 }, { "6", 0x42 }, { "7", 0x21 }, { "8", 0x24 }, { "9", 0x22 }, { "12", 0 } };
    for (const auto& [number, flags] : rows) {
        set(State::TextJustify, number);
        EXPECT_EQ(state().getTextJustification(), flags) << number;
        EXPECT_EQ(state().getDesignedTextJustification(), flags) << number;
        EXPECT_EQ(State::justificationNumber(flags), flags ? std::stoul(number) : 0u);
    }
}

TEST_F(StateTokens, OnlyALongerTextWithADollarHasALevelPlaceholder)
{
    set(State::Text, "$");
    EXPECT_FALSE(state().hasLevelFormat());
    set(State::Text, "Vol $V");
    EXPECT_TRUE(state().hasLevelFormat());
    set(State::Text, "plain");
    EXPECT_FALSE(state().hasLevelFormat());
}

TEST_F(StateTokens, PositionsScaleAndBoundsHold)
{
    set(State::TextX, "-10", 384);
    set(State::BitmapY, "7", 128);
    EXPECT_EQ(state().getDesignedTextPosition().x, -15);
    EXPECT_EQ(state().getDesignedBitmapPosition().y, 3);
    set(State::VideoInput, "140");
    set(State::VideoInput, "141");
    EXPECT_EQ(state().getVideoInput(), 140u);
    set(State::ScaleAxes, "XY");
    EXPECT_TRUE(state().getScaleX());
    EXPECT_TRUE(state().getScaleY());
    set(State::ScaleAxes, "none");
    EXPECT_FALSE(state().getScaleX());
    EXPECT_FALSE(state().getScaleY());
    set(State::Opacity, "-1");
    EXPECT_EQ(state().getOpacity(), 255);
}

TEST_F(StateTokens, WordWrapStaysOffInTheHorizontalMarquees)
{
    set(State::MarqueeMode, "2");
    set(State::WordWrap, "1");
    EXPECT_FALSE(state().getWordWrap());
    set(State::MarqueeMode, "4");
    set(State::WordWrap, "1");
    EXPECT_TRUE(state().getWordWrap());
    set(State::MarqueeMode, "1");
    EXPECT_FALSE(state().getWordWrap());
}

// Stretched on both axes, each axis takes its own factor.
TEST_F(StateTokens, BothAxesScaledOnTheirOwn)
{
    set(State::ScaleBitmap, "1");
    set(State::ScaleAxes, "xy");
    set(State::Bitmap, "wide.png");
    EXPECT_EQ(state().getLayerScale(State::BitmapLayer), (std::array<GfFixed, 2> { 128, 170 }));
    EXPECT_TRUE(state().imageNeedsRefresh(200, 200));
}

TEST_F(StateTokens, AnImageThatNoLongerFitsNeedsARefresh)
{
    set(State::Bitmap, "small.png");
    EXPECT_FALSE(state().imageNeedsRefresh(200, 200)) << "not scaled";
    set(State::ScaleBitmap, "1");
    EXPECT_FALSE(state().imageNeedsRefresh(200, 200)) << "smaller than the element";
    button->resize(0, 0, 50, 50);
    EXPECT_TRUE(state().imageNeedsRefresh(50, 50));
}

} // namespace
