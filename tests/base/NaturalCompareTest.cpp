#include "base/NaturalCompare.h"

#include <gtest/gtest.h>

#include <string>

struct NaturalRow {
    const char* name;
    GfWideString a;
    GfWideString b;
    bool foldCase;
    int expected;
};

class NaturalCompare : public testing::TestWithParam<NaturalRow> { };

TEST_P(NaturalCompare, Orders)
{
    const NaturalRow& row = GetParam();
    EXPECT_EQ(naturalCompare(row.a, row.b, row.foldCase), row.expected);
    EXPECT_EQ(naturalCompare(row.b, row.a, row.foldCase), -row.expected) << "reversed";
}

constexpr bool Fold = true, Exact = false;

INSTANTIATE_TEST_SUITE_P(, NaturalCompare,
    testing::Values(NaturalRow { "ShorterNumberFirst", L"item9", L"item10", Exact, -1 },
        NaturalRow { "SameLengthByFirstDifferentDigit", L"item12", L"item13", Exact, -1 },
        NaturalRow { "LongerNumberWinsOverBias", L"x29", L"x100", Exact, -1 },
        NaturalRow { "ZeroStartsAFraction", L"x1.05", L"x1.5", Exact, -1 },
        NaturalRow { "FractionPrefixFirst", L"x1.5", L"x1.50", Exact, -1 },
        NaturalRow { "LeadingZeroAgainstNumber", L"item010", L"item9", Exact, -1 },
        NaturalRow { "EqualNumbersThenText", L"a10b", L"a10c", Exact, -1 },
        NaturalRow { "WhiteSpaceSkipped", L"a  2", L"a2", Exact, 0 },
        NaturalRow { "AnyWhiteSpaceSkipped", L" a\t\n1", L"a1", Exact, 0 },
        NaturalRow { "FoldedCaseEqual", L"ABC", L"abc", Fold, 0 },
        NaturalRow { "ExactCaseUpperFirst", L"ABC", L"abc", Exact, -1 },
        NaturalRow { "FoldedCaseWithNumbers", L"Item2", L"item10", Fold, -1 },
        NaturalRow { "PrefixFirst", L"abc", L"abcd", Exact, -1 }, NaturalRow { "EmptyFirst", L"", L"a", Exact, -1 },
        NaturalRow { "BothEmpty", L"", L"", Exact, 0 }, NaturalRow { "DigitBeforeLetter", L"1", L"a", Exact, -1 },
        NaturalRow { "EndsAtZeroCharacter", GfWideString(L"ab\0x", 4), L"ab", Exact, 0 },
        NaturalRow { "NonAsciiEndsDigitRun", L"1\u0430", L"10", Exact, -1 },
        NaturalRow { "CodesAboveSixteenBits", L"\U0001F600", L"\uFFFF", Exact, 1 },
        NaturalRow { "EqualRunThenShorterRest", L"a12b3", L"a12b10", Exact, -1 },
        NaturalRow { "EqualRunWithZerosThenText", L"a007x", L"a007y", Exact, -1 },
        NaturalRow { "EqualRunThenSpaceThenRun", L"v12 9", L"v12 10", Exact, -1 },
        NaturalRow { "CommonPrefixThenSpaces", L"abc  d", L"abcd", Exact, 0 },
        NaturalRow { "CommonPrefixThenCaseDiffers", L"itemA", L"itema", Fold, 0 }),
    [](const testing::TestParamInfo<NaturalRow>& info) { return std::string(info.param.name); });
