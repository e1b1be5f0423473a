/*
 * Checks a tagged number type through its public calls: reading it as int, unsigned, 64-bit and
 * float, comparing, assigning and printing it. Small builders make a value of a given type through
 * the matching setter, and tables of named rows feed one parameterized body per operation.
 * Separate tests cover the default value, a double assigned from a double, and a type code the
 * class does not know. The rows also pin down precision, since several operations go through float
 * even when a double is involved.
 */
#include "base/nVariant.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// T is deduced from both the setter and the value, so the two must agree exactly; an int passed
// along with setUByte would not compile. The setter alone decides the type of the result.
template <typename T> nVariant made(void (nVariant::*set)(T), T v)
{
    nVariant n;
    (n.*set)(v);
    return n;
}

// The parameter type of each builder converts a row's plain literal to the setter's exact width,
// which made() needs for its deduction.
auto uByte = [](uint8_t v) { return made(&nVariant::setUByte, v); };
auto sByte = [](int8_t v) { return made(&nVariant::setSByte, v); };
auto uInt = [](uint16_t v) { return made(&nVariant::setUInt, v); };
auto sInt = [](int16_t v) { return made(&nVariant::setSInt, v); };
auto uLong = [](uint32_t v) { return made(&nVariant::setULong, v); };
auto sLong = [](int32_t v) { return made(&nVariant::setSLong, v); };
auto flt = [](float v) { return made(&nVariant::setFloat, v); };
auto dbl = [](double v) { return made(&nVariant::setDouble, v); };

std::string text(const nVariant& v)
{
    // The buffer starts with a known word, so a toString that writes nothing is visible as
    // "untouched". The std::string is built before the buffer goes out of scope.
    char buffer[nVariant::c_stringSize] = "untouched";
    return v.toString(buffer);
}

// GoogleTest appends this to the test's name, so row names must be unique within a suite and hold
// just letters, digits and underscores.
template <typename Row> std::string rowName(const testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

constexpr int32_t i32max = std::numeric_limits<int32_t>::max();
constexpr int32_t i32min = std::numeric_limits<int32_t>::min();
constexpr uint32_t u32max = std::numeric_limits<uint32_t>::max();
constexpr int64_t i64max = std::numeric_limits<int64_t>::max();
constexpr int64_t i64min = std::numeric_limits<int64_t>::min();
const float infinity = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(nVariant, DefaultIsUnsignedByteZero)
{
    nVariant v;
    EXPECT_EQ(v.getType(), eVariantUByte);
    EXPECT_EQ(text(v), "UByte=0");
}

// One source value with the result expected from each of the four conversions, so a row shows
// where they differ.
struct ConversionRow {
    const char* name;
    nVariant value;
    int32_t asInt;
    uint32_t asUInt;
    int64_t asInt64;
    float asFloat;
};

class nVariantConversion : public testing::TestWithParam<ConversionRow> { };

TEST_P(nVariantConversion, GivesEachForm)
{
    const ConversionRow& row = GetParam();
    EXPECT_EQ(row.value.toInt(), row.asInt);
    EXPECT_EQ(row.value.toUInt(), row.asUInt);
    EXPECT_EQ(row.value.toInt64(), row.asInt64);
    // NaN is unequal to itself, so EXPECT_EQ could not pass for the NaN row.
    if (std::isnan(row.asFloat))
        EXPECT_TRUE(std::isnan(row.value.toFloat()));
    else
        EXPECT_EQ(row.value.toFloat(), row.asFloat);
}

INSTANTIATE_TEST_SUITE_P(, nVariantConversion,
    testing::Values(ConversionRow { "SByteMinusOneWrapsAsUnsigned", sByte(-1), -1, u32max, -1, -1.0f },
        ConversionRow { "UByteIsZeroExtended", uByte(255), 255, 255, 255, 255.0f },
        ConversionRow { "SIntIsSignExtended", sInt(-300), -300, 4294966996u, -300, -300.0f },
        ConversionRow { "UIntIsZeroExtended", uInt(65535), 65535, 65535, 65535, 65535.0f },
        ConversionRow { "ULongAboveInt32IsNegativeAsInt", uLong(u32max), -1, u32max, 4294967295LL, 4294967296.0f },
        ConversionRow { "SLongMinimum", sLong(i32min), i32min, 0x80000000u, i32min, -2147483648.0f },
        ConversionRow { "FloatTruncatesTowardZero", flt(-2.7f), -2, 0, -2, -2.7f },
        ConversionRow { "FloatBeyondRangeSaturates", flt(1e20f), i32max, u32max, i64max, 1e20f },
        ConversionRow { "FloatBelowRangeSaturates", flt(-1e20f), i32min, 0, i64min, -1e20f },
        ConversionRow { "FloatNaNGivesZero", flt(notANumber), 0, 0, 0, notANumber },
        ConversionRow {
            "DoubleTruncatesFromFullPrecision", dbl(16777217.9), 16777217, 16777217, 16777217, 16777218.0f },
        ConversionRow { "DoubleBeyondFloatIsInfinite", dbl(1e300), i32max, u32max, i64max, infinity },
        ConversionRow { "AnyGivesZero", nVariant(eVariantAny), 0, 0, 0, 0.0f },
        ConversionRow { "UnknownCodeGivesZero", nVariant(0x30), 0, 0, 0, 0.0f }),
    rowName<ConversionRow>);

// Both results are stored because one does not follow from the other: an unequal pair may be
// greater or smaller, and an unknown type code gives false for both.
struct ComparisonRow {
    const char* name;
    nVariant self;
    nVariant other;
    bool equal;
    bool greaterOrEqual;
};

class nVariantComparison : public testing::TestWithParam<ComparisonRow> { };

// The operands are not interchangeable: self keeps its own type and other is read in a form chosen
// to suit it, so swapping them can change the result.
TEST_P(nVariantComparison, ComparesWithOthersForm)
{
    const ComparisonRow& row = GetParam();
    EXPECT_EQ(row.self == row.other, row.equal);
    EXPECT_EQ(row.self.isGreaterOrEqual(row.other), row.greaterOrEqual);
}

// A double on the left meets the right side as a float. 0.5 is exact in both, but 0.1f is about
// 0.1000000015, so dbl(0.1) is neither equal to nor at least dbl(0.1). An integer on the left cuts
// 3.7f to 3. The pairs 200 and -56, and -1 and 4294967295, share their low bits and must still
// differ.
INSTANTIATE_TEST_SUITE_P(, nVariantComparison,
    testing::Values(ComparisonRow { "NegativeNeverEqualsUnsigned", uByte(200), sLong(-56), false, true },
        ComparisonRow { "SameNumberAcrossTypes", uByte(200), sLong(200), true, true },
        ComparisonRow { "SignedMinusOneIsNotULongMax", sLong(-1), uLong(u32max), false, false },
        ComparisonRow { "UnsignedZeroAboveNegative", uByte(0), sByte(-5), false, true },
        ComparisonRow { "SmallerInteger", sInt(-7), sByte(-6), false, false },
        ComparisonRow { "IntegerAgainstTruncatedFloat", uByte(3), flt(3.7f), true, true },
        ComparisonRow { "DoubleHalfEqualsFloatHalf", dbl(0.5), flt(0.5f), true, true },
        ComparisonRow { "DoubleHalfEqualsDoubleHalf", dbl(0.5), dbl(0.5), true, true },
        ComparisonRow { "DoubleTenthIsNotFloatTenth", dbl(0.1), flt(0.1f), false, false },
        ComparisonRow { "DoubleTenthIsNotDoubleTenth", dbl(0.1), dbl(0.1), false, false },
        ComparisonRow { "FloatAgainstRoundedULong", flt(16777216.0f), uLong(16777217), true, true },
        ComparisonRow { "FloatBelowInteger", flt(1.5f), sLong(2), false, false },
        ComparisonRow { "UnknownCodeComparesFalse", nVariant(0x30), uByte(0), false, false },
        ComparisonRow { "AnyReadsAsZero", sByte(-1), nVariant(eVariantAny), false, false }),
    rowName<ComparisonRow>);

enum class Op { Assign, AssignInt, AssignUInt, AssignInt64 };

struct AssignmentRow {
    const char* name;
    uint32_t type;
    Op op;
    nVariant source; // for Op::Assign
    int64_t number; // for the others, converted to the operation's argument type
    const char* expected;
};

class nVariantAssignment : public testing::TestWithParam<AssignmentRow> { };

// Plain = takes over the type of its source, as the type check on copy shows, while the assign
// calls convert into the type v already has. For Op::Assign the copy is taken from v; for the
// others it is the value the call returned.
TEST_P(nVariantAssignment, KeepsOwnType)
{
    const AssignmentRow& row = GetParam();
    nVariant v(row.type);
    nVariant copy;
    switch (row.op) {
    case Op::Assign:
        v.assign(row.source);
        copy = v;
        break;
    case Op::AssignInt:
        copy = v.assignInt(static_cast<int32_t>(row.number));
        break;
    case Op::AssignUInt:
        copy = v.assignUInt(static_cast<uint32_t>(row.number));
        break;
    case Op::AssignInt64:
        copy = v.assignInt64(row.number);
        break;
    }
    EXPECT_EQ(v.getType(), row.type);
    EXPECT_EQ(text(v), row.expected);
    EXPECT_EQ(copy.getType(), v.getType());
    // All 8 bytes of storage are compared, so a difference beyond the width of a narrow type
    // counts too.
    EXPECT_EQ(std::memcmp(copy.valueBytes(), v.valueBytes(), 8), 0) << "the returned copy differs";
}

// Narrowing keeps the low bits: 300 is 256 + 44, so a UByte holds 44, and 0x100000005 leaves 5 in
// 32 bits. 16777217 loses its last unit even in a Double, because it passes through float. An
// SByte of -1 fills a ULong with ones, which prints as -1.
INSTANTIATE_TEST_SUITE_P(, nVariantAssignment,
    testing::Values(AssignmentRow { "IntoUByteKeepsLowBits", eVariantUByte, Op::AssignInt, {}, 300, "UByte=44" },
        AssignmentRow { "IntoSIntFits", eVariantSInt, Op::AssignInt, {}, 300, "SInt=300" },
        AssignmentRow { "NegativeIntoUInt", eVariantUInt, Op::AssignInt, {}, -1, "UInt=65535" },
        AssignmentRow { "NegativeIntoSByte", eVariantSByte, Op::AssignInt, {}, -100, "SByte=-100" },
        AssignmentRow { "Int64IntoSLongKeepsLowBits", eVariantSLong, Op::AssignInt64, {}, 0x100000005LL, "SLong=5" },
        AssignmentRow {
            "IntoDoubleGoesThroughFloat", eVariantDouble, Op::AssignInt, {}, 16777217, "Double=16777216.000000" },
        AssignmentRow { "UIntIntoFloat", eVariantFloat, Op::AssignUInt, {}, 4294967295LL, "Float=4294967296.000000" },
        AssignmentRow { "FloatIntoSByteTruncates", eVariantSByte, Op::Assign, flt(-2.5f), 0, "SByte=-2" },
        AssignmentRow { "SByteIntoULongSignExtends", eVariantULong, Op::Assign, sByte(-1), 0, "ULong=-1" },
        AssignmentRow { "DoubleIntoFloat", eVariantFloat, Op::Assign, dbl(0.125), 0, "Float=0.125000" }),
    rowName<AssignmentRow>);

TEST(nVariant, DoubleAssignedFromDoubleHoldsFloatPrecision)
{
    nVariant v(eVariantDouble);
    v.assign(dbl(0.1));
    // The bytes are copied out, since reading them through a double pointer could break the
    // alignment and aliasing rules.
    double stored;
    std::memcpy(&stored, v.valueBytes(), sizeof(stored));
    EXPECT_EQ(stored, static_cast<double>(0.1f));
    EXPECT_TRUE(v == flt(0.1f));
    EXPECT_FALSE(dbl(0.1) == v);
}

TEST(nVariant, UnknownTypeIgnoresAssignment)
{
    nVariant v(0x30);
    // The marker differs from 7, 8, 9 and 10, so a write by any of the four calls below would
    // show.
    v.valueBytes()[0] = 0x5A;
    v.assign(uByte(7));
    v.assignInt(8);
    v.assignUInt(9);
    v.assignInt64(10);
    EXPECT_EQ(v.getType(), 0x30u);
    EXPECT_EQ(v.valueBytes()[0], 0x5A);
    EXPECT_EQ(text(v), "untouched");
}

struct TextRow {
    const char* name;
    nVariant value;
    const char* expected;
};

class nVariantText : public testing::TestWithParam<TextRow> { };

TEST_P(nVariantText, Prints)
{
    EXPECT_EQ(text(GetParam().value), GetParam().expected);
}

// The value is printed as a float with six decimals, so 1e300 becomes inf. The longest row has 7
// characters for "Double=", a sign, 39 digits, a point and 6 decimals: 54, plus the terminator,
// which c_stringSize must hold.
INSTANTIATE_TEST_SUITE_P(, nVariantText,
    testing::Values(TextRow { "Float", flt(0.125f), "Float=0.125000" },
        TextRow { "ULongAboveInt32IsNegative", uLong(u32max), "ULong=-1" }, TextRow { "SByte", sByte(-5), "SByte=-5" },
        TextRow { "UInt", uInt(40000), "UInt=40000" },
        TextRow { "DoubleWithFloatPrecision", dbl(0.1), "Double=0.100000" },
        TextRow { "LongestFitsTheBuffer", dbl(-FLT_MAX), "Double=-340282346638528859811704183484516925440.000000" },
        TextRow { "DoubleBeyondFloat", dbl(1e300), "Double=inf" },
        TextRow { "AnyLeavesBuffer", nVariant(eVariantAny), "untouched" }),
    rowName<TextRow>);
