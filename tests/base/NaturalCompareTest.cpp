/*
 * Checks naturalCompare with a table of text pairs, then holds naturalKeyCompare to its results.
 * Keys may answer 0 for texts that differ, meaning they cannot tell, but any other answer has to
 * equal that of the full comparison.
 */
#include "base/NaturalCompare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct NaturalRow {
    // Becomes part of the test's name, so gtest needs it unique and made of letters, digits and
    // underscores.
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
    // Results are exactly -1, 0 or 1, so swapping the texts has to flip the sign, and 0 stays 0.
    EXPECT_EQ(naturalCompare(row.b, row.a, row.foldCase), -row.expected) << "reversed";
}

constexpr bool Fold = true, Exact = false;

// The longer digit run is the larger number, so x29 precedes x100 although 2 > 1. A run starting
// with zero is compared digit by digit instead: item010 precedes item9 because 0 < 9. The explicit
// length 4 keeps the zero character inside the text, where the comparison has to stop.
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

// Wherever two keys tell an order, it is the order of the texts themselves.
TEST(NaturalKey, AgreesWithTheTexts)
{
    std::vector<GfWideString> texts = { L"", L"a", L"A", L"ab", L"abc", L"abcd", L"item9", L"item10", L"item010",
        L"item0", L"Item2", L"item2", L"x29", L"x100", L"1", L"9", L"10", L"#", L"!", L"_", L"z", L"Z", L"[", L"`",
        L"{", L"~", L"\x7f", L"\x01", L"a10b", L"a10c", L"a1", L"a 1", L"a\t1", L"\u00e9", L"1\u0430", L"x1.05",
        L"x1.5", L"x1.50", L"abcdefghijklmnopq", L"abcdefghijklmnopr", L"item12345678901234", L"item12345678901235",
        L"12345", L"12346", L"123456", L"item-3", L"item/3", L"item:3", L"it em", L"ITEM", L"item",
        L"a" + GfWideString(300, L'7'), L"a" + GfWideString(299, L'7') };
    // Texts of the characters where the rules meet, in every mix.
    const wchar_t alphabet[] = L"aA0195 #_z~:";
    // A fixed seed gives the same 400 texts on each run. The high bits are used because the low
    // bits of such a generator repeat quickly; % 11 gives lengths from 0 to 10.
    uint32_t seed = 7;
    for (int i = 0; i < 400; ++i) {
        GfWideString t;
        seed = seed * 1103515245 + 12345;
        for (uint32_t n = (seed >> 16) % 11; n > 0; --n) {
            seed = seed * 1103515245 + 12345;
            // The array has 13 elements with its terminating zero; the -1 leaves 12, so no zero
            // character gets in and ends a text early.
            t += alphabet[(seed >> 16) % (sizeof alphabet / sizeof *alphabet - 1)];
        }
        texts.push_back(t);
    }
    int decided = 0;
    for (bool foldCase : { true, false }) {
        std::vector<NaturalKey> keys;
        // Keys are made in the order of the texts, so keys[a] belongs to texts[a].
        for (const GfWideString& t : texts)
            keys.push_back(naturalKey(t.c_str(), foldCase));
        for (std::size_t a = 0; a < texts.size(); ++a)
            for (std::size_t b = 0; b < texts.size(); ++b) {
                int byKeys = naturalKeyCompare(keys[a], keys[b]);
                if (byKeys == 0)
                    continue;
                ++decided;
                ASSERT_EQ(byKeys, naturalCompare(texts[a], texts[b], foldCase))
                    << "fold " << foldCase << " between row " << a << " and row " << b;
            }
    }
    // Keys that answered 0 throughout would pass the loop unchecked. Of 453 * 453 * 2 = 410418
    // comparisons, more than 100000 have to be decided.
    EXPECT_GT(decided, 100000);
}
