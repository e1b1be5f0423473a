#include "base/GfStringOps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace GfStringOps;

namespace {

template <typename Row> std::string rowName(const testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

// Texts may hold a zero byte; readers stop there.
GfString bytes(const char* s, std::size_t n)
{
    return GfString(s, n);
}

} // namespace

TEST(GfStringOps, NullIsEmpty)
{
    EXPECT_TRUE(GfStringOps::null.empty());
}

struct NumericRow {
    const char* name;
    GfString text;
    bool numeric;
};

class GfStringIsNumeric : public testing::TestWithParam<NumericRow> { };

TEST_P(GfStringIsNumeric, Decides)
{
    EXPECT_EQ(isNumeric(GetParam().text), GetParam().numeric);
}

INSTANTIATE_TEST_SUITE_P(, GfStringIsNumeric,
    testing::Values(NumericRow { "EmptyIsNumeric", "", true }, NumericRow { "LeadingZeros", "007", true },
        NumericRow { "TrailingBlank", "7 ", false }, NumericRow { "Sign", "-7", false },
        NumericRow { "Point", "7.5", false }, NumericRow { "HexLetter", "7a", false },
        NumericRow { "StopsAtZeroByte", bytes("12\0x", 4), true }),
    rowName<NumericRow>);

struct IntegerRow {
    const char* name;
    GfString text;
    int base;
    bool isSigned;
    uint64_t value;
    bool ok;
};

class GfStringToInteger : public testing::TestWithParam<IntegerRow> { };

TEST_P(GfStringToInteger, Parses)
{
    const IntegerRow& row = GetParam();
    bool ok = !row.ok;
    uint64_t value
        = row.isSigned ? static_cast<uint64_t>(toInt(row.text, &ok, row.base)) : toUInt(row.text, &ok, row.base);
    EXPECT_EQ(value, row.value);
    EXPECT_EQ(ok, row.ok);
    uint64_t unchecked = row.isSigned ? static_cast<uint64_t>(toInt(row.text, nullptr, row.base))
                                      : toUInt(row.text, nullptr, row.base);
    EXPECT_EQ(unchecked, row.value) << "without ok";
}

constexpr bool Signed = true, Unsigned = false;
constexpr uint64_t minus(uint64_t v)
{
    return 0 - v;
}

INSTANTIATE_TEST_SUITE_P(, GfStringToInteger,
    testing::Values(IntegerRow { "BlanksAndMinus", "  -42", 10, Signed, minus(42), true },
        IntegerRow { "PlusSign", "+7", 10, Signed, 7, true },
        IntegerRow { "HexLettersTakenInBaseTen", "42abc", 10, Signed, 43122, true },
        IntegerRow { "DigitAboveBaseTaken", "1a", 10, Signed, 20, true },
        IntegerRow { "TrailingOtherCharacter", "42x", 10, Signed, 42, false },
        IntegerRow { "Empty", "", 10, Signed, 0, false }, IntegerRow { "LoneMinus", "-", 10, Signed, 0, false },
        IntegerRow { "OnlyBlanks", "   ", 10, Signed, 0, false },
        IntegerRow { "TabIsNotABlank", "\t5", 10, Signed, 0, false },
        IntegerRow { "BlankAfterSign", "- 5", 10, Signed, 0, false },
        IntegerRow { "EndsAtZeroByte", bytes("12\0junk", 7), 10, Signed, 12, true },
        IntegerRow { "OverflowWraps", "18446744073709551617", 10, Signed, 1, true },
        IntegerRow { "MostNegative", "-9223372036854775808", 10, Signed, 0x8000000000000000u, true },
        IntegerRow { "LowerHex", "ff", 16, Unsigned, 255, true },
        IntegerRow { "UpperHex", "FF", 16, Unsigned, 255, true },
        IntegerRow { "UnsignedTakesNoSign", "-1", 10, Unsigned, 0, false },
        IntegerRow { "UnsignedSkipsBlanks", "  9", 10, Unsigned, 9, true }),
    rowName<IntegerRow>);

struct DoubleRow {
    const char* name;
    GfString text;
    double value;
    bool ok;
};

class GfStringToDouble : public testing::TestWithParam<DoubleRow> { };

TEST_P(GfStringToDouble, Parses)
{
    bool ok = !GetParam().ok;
    EXPECT_EQ(toDouble(GetParam().text, &ok), GetParam().value);
    EXPECT_EQ(ok, GetParam().ok);
}

INSTANTIATE_TEST_SUITE_P(, GfStringToDouble,
    testing::Values(DoubleRow { "Plain", "3.5", 3.5, true }, DoubleRow { "TrailingBlank", "3.5 ", 3.5, false },
        DoubleRow { "LeadingWhiteSpace", " \t2", 2.0, true }, DoubleRow { "Empty", "", 0.0, false },
        DoubleRow { "NoNumber", "abc", 0.0, false }, DoubleRow { "Exponent", "-1.5e3", -1500.0, true },
        DoubleRow { "EndsAtZeroByte", bytes("2.25\0x", 6), 2.25, true }),
    rowName<DoubleRow>);

struct RegexRow {
    const char* name;
    GfString text;
    GfString pattern;
    bool matches;
};

class GfStringMatchesRegex : public testing::TestWithParam<RegexRow> { };

TEST_P(GfStringMatchesRegex, Matches)
{
    EXPECT_EQ(matchesRegex(GetParam().text, GetParam().pattern), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(, GfStringMatchesRegex,
    testing::Values(RegexRow { "Anywhere", "01-01-1970 00:00:05", "01-01-1970", true },
        RegexRow { "RealDate", "03-11-2024 10:00:00", "01-01-1970", false },
        RegexRow { "EmptyText", "", "01-01-1970", false }, RegexRow { "AnchorHonoured", "abc", "^b", false },
        RegexRow { "AnchoredMatch", "abc", "^a.c$", true }, RegexRow { "ExtendedRepetition", "aab", "a+b", true },
        RegexRow { "ExtendedPlusIsNotLiteral", "a+b", "a+b", false },
        RegexRow { "ExtendedAlternation", "cat", "dog|cat", true },
        RegexRow { "BadPatternIsNoMatch", "(", "(", false }),
    rowName<RegexRow>);

struct PrintRow {
    const char* name;
    bool isSigned;
    int64_t value;
    int radix;
    const char* expected;
};

class GfStringFromNumber : public testing::TestWithParam<PrintRow> { };

TEST_P(GfStringFromNumber, PrintsInRadix)
{
    const PrintRow& row = GetParam();
    GfString out = "previous content";
    GfString& result = row.isSigned ? fromInt(out, static_cast<int32_t>(row.value), row.radix)
                                    : fromUInt(out, static_cast<uint32_t>(row.value), row.radix);
    EXPECT_EQ(&result, &out);
    EXPECT_EQ(out, row.expected);
}

INSTANTIATE_TEST_SUITE_P(, GfStringFromNumber,
    testing::Values(PrintRow { "HexUpperCase", Unsigned, 255, 16, "FF" },
        PrintRow { "RadixAboveSixteenIsTen", Unsigned, 255, 20, "255" }, PrintRow { "Zero", Unsigned, 0, 16, "0" },
        PrintRow { "LargestUnsignedInBinary", Unsigned, 0xFFFFFFFF, 2, "11111111111111111111111111111111" },
        PrintRow { "NegativeBinary", Signed, -10, 2, "-1010" },
        PrintRow { "MostNegative", Signed, INT32_MIN, 10, "-2147483648" },
        PrintRow { "MostNegativeHex", Signed, INT32_MIN, 16, "-80000000" },
        PrintRow { "Radix36IsTen", Signed, 35, 36, "35" }, PrintRow { "RadixOneIsTen", Unsigned, 42, 1, "42" },
        PrintRow { "RadixZeroIsTen", Signed, -42, 0, "-42" }),
    rowName<PrintRow>);

TEST(GfStringOps, HexWordIsFourUpperCaseDigits)
{
    GfString out = "previous";
    EXPECT_EQ(hexWord(out, 255), "00FF");
    EXPECT_EQ(hexWord(out, 0), "0000");
    EXPECT_EQ(hexWord(out, 0xABCD), "ABCD");
}

struct CutRow {
    const char* name;
    GfString text;
    GfString separator;
    const char* after; // eraseThrough
    const char* before; // textBefore
};

class GfStringCut : public testing::TestWithParam<CutRow> { };

TEST_P(GfStringCut, AtFirstSeparator)
{
    const CutRow& row = GetParam();
    EXPECT_EQ(textBefore(row.text, row.separator), row.before);
    GfString text = row.text;
    EXPECT_EQ(eraseThrough(text, row.separator), GfString(row.after).size());
    EXPECT_EQ(text, row.after);
}

INSTANTIATE_TEST_SUITE_P(, GfStringCut,
    testing::Values(CutRow { "KeyValue", "key=value", "=", "value", "key" },
        CutRow { "SeparatorMissing", "key=value", ":", "", "" }, CutRow { "SeparatorEndsText", "key=", "=", "", "key" },
        CutRow { "SeparatorStartsText", "=value", "=", "value", "" },
        CutRow { "EmptySeparator", "key=value", "", "key=value", "" },
        CutRow { "FirstOfSeveral", "a::b::c", "::", "b::c", "a" }),
    rowName<CutRow>);

TEST(GfStringOps, TrimLeadingRemovesTheWholeRun)
{
    GfString text = "000120";
    EXPECT_EQ(trimLeading(text, '0'), 3u);
    EXPECT_EQ(text, "120");
    text = "000";
    EXPECT_EQ(trimLeading(text, '0'), 0u);
    EXPECT_EQ(text, "");
    text = "x0";
    EXPECT_EQ(trimLeading(text, '0'), 2u);
}

TEST(GfStringOps, SanitizeFilenameReplacesReservedCharacters)
{
    char name[] = "1a;b=c+d<e>f|g\"h[i]j\\k/l'm:n*o?p,q r.txt";
    sanitizeFilename(name);
    EXPECT_STREQ(name, "_a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q r.txt");
    char plain[] = "a1";
    sanitizeFilename(plain);
    EXPECT_STREQ(plain, "a1");
    sanitizeFilename(nullptr);
}
