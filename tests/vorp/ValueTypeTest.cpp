/*
 * Checks the library's plain value types: typed level values, string views and the timer. The
 * level value tests build their inputs by storing raw host-order bytes under a chosen type code,
 * then compare what conversion, assignment and the big-endian wire form make of them. Tables of
 * rows drive the conversion and wire tests, so a new type needs just a new row. The timer tests
 * that depend on the time run on a fake clock, which stands still until the test moves it.
 */
#include "VorpFakeClock.h"

#include "vorp/VorpLevelValue.h"
#include "vorp/VorpString.h"
#include "vorp/VorpTimer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// The bytes go straight into the value's storage instead of through setInt, so a row can also pair
// data with a type code that has no conversion, such as 0x33.
VorpLevelValue typed(uint32_t type, const std::function<void(uint8_t*)>& fill)
{
    VorpLevelValue v;
    v.setType(type);
    fill(v.data());
    return v;
}

// Callers name T because it sets how many bytes are written: a bare 0xFF would deduce int and
// write sizeof(int) bytes instead of one. The value is captured by copy, so the function stays
// valid after this call returns.
template <typename T> std::function<void(uint8_t*)> holding(T value)
{
    return [value](uint8_t* p) { std::memcpy(p, &value, sizeof value); };
}

} // namespace

struct ToIntRow {
    const char* name;
    VorpLevelValue value;
    int expected;
};

class LevelValueToInt : public ::testing::TestWithParam<ToIntRow> { };

TEST_P(LevelValueToInt, ExtendsByTypeAndTruncatesFloats)
{
    EXPECT_EQ(GetParam().value.toInt(), GetParam().expected);
}

// The same byte 0xFF reads as -1 under 0x11 and as 255 under 0x10. An unsigned 0xFFFFFFFE is
// 4294967294, beyond int, and is expected to wrap to -2, while a double too large for int stops at
// the maximum.
INSTANTIATE_TEST_SUITE_P(Types, LevelValueToInt,
    ::testing::Values(ToIntRow { "signedByte", typed(0x11, holding<uint8_t>(0xFF)), -1 },
        ToIntRow { "unsignedByte", typed(0x10, holding<uint8_t>(0xFF)), 255 },
        ToIntRow { "unsignedWord", typed(0x20, holding<uint16_t>(0xFFFF)), 65535 },
        ToIntRow { "signedWord", typed(0x21, holding<int16_t>(-300)), -300 },
        ToIntRow { "signedLong", typed(0x41, holding<int32_t>(-70000)), -70000 },
        ToIntRow { "unsignedLongWraps", typed(0x40, holding<uint32_t>(0xFFFFFFFE)), -2 },
        ToIntRow { "floatTowardZero", typed(0x4F, holding<float>(-2.7f)), -2 },
        ToIntRow { "doubleTowardZero", typed(0x8F, holding<double>(99.99)), 99 },
        ToIntRow { "hugeDoubleSaturates", typed(0x8F, holding<double>(1e300)), std::numeric_limits<int>::max() },
        ToIntRow { "nanIsZero", typed(0x4F, holding<float>(std::numeric_limits<float>::quiet_NaN())), 0 },
        ToIntRow { "unknownTypeIsZero", typed(0x33, holding<uint8_t>(7)), 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelValue, DefaultsToAnUnsignedByteAcceptingOneType)
{
    VorpLevelValue v;
    EXPECT_EQ(v.getType(), 0x10u);
    EXPECT_EQ(v.toInt(), 0);
    EXPECT_EQ(v.getTypeSet(), 1u);
    EXPECT_EQ(VorpLevelValue(uint8_t(200)).toInt(), 200);
}

TEST(LevelValue, SetIntConvertsToTheCurrentType)
{
    VorpLevelValue byte;
    byte.setInt(300);
    // 300 does not fit in one byte, so 300 - 256 = 44 remains.
    EXPECT_EQ(byte.toInt(), 44);

    VorpLevelValue f = typed(0x4F, holding<float>(0));
    f.setInt(-5);
    float stored;
    std::memcpy(&stored, f.data(), sizeof stored);
    EXPECT_EQ(stored, -5.0f);

    VorpLevelValue unknown = typed(0x99, holding<uint8_t>(3));
    unknown.setInt(9);
    // With a type it does not know, setInt leaves the stored bytes alone.
    EXPECT_EQ(unknown.data()[0], 3);
}

TEST(LevelValue, AssignCopiesTypeAndValueInItsWidth)
{
    VorpLevelValue source = typed(0x21, holding<int16_t>(-2));
    source.setTypeSet(0x0F);
    VorpLevelValue target;
    // The two type sets differ so that the last check can tell that assign left the target's own
    // set in place.
    target.setTypeSet(0x80);
    target.assign(source);
    EXPECT_EQ(target.getType(), 0x21u);
    EXPECT_EQ(target.toInt(), -2);
    EXPECT_EQ(target.getTypeSet(), 0x80u);
}

struct WireRow {
    const char* name;
    VorpLevelValue value;
    std::vector<uint8_t> wire;
};

class LevelValueWire : public ::testing::TestWithParam<WireRow> { };

TEST_P(LevelValueWire, WritesMostSignificantFirstAndReadsBack)
{
    uint8_t out[8] = {};
    const int width = GetParam().value.writeBigEndian(out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + width), GetParam().wire);

    VorpLevelValue back;
    ASSERT_TRUE(back.readBigEndian(GetParam().value.getType(), GetParam().wire.data(), GetParam().wire.size()));
    EXPECT_EQ(std::memcmp(back.data(), GetParam().value.data(), size_t(width)), 0);
    // One byte short of the type's width must be refused; for the single-byte row that means a
    // length of 0.
    EXPECT_FALSE(back.readBigEndian(GetParam().value.getType(), GetParam().wire.data(), GetParam().wire.size() - 1));
}

INSTANTIATE_TEST_SUITE_P(Types, LevelValueWire,
    ::testing::Values(WireRow { "doubleOne", typed(0x8F, holding<double>(1.0)), { 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 } },
        WireRow { "floatOne", typed(0x4F, holding<float>(1.0f)), { 0x3F, 0x80, 0, 0 } },
        WireRow { "signedWord", typed(0x21, holding<int16_t>(-2)), { 0xFF, 0xFE } },
        WireRow { "unsignedLong", typed(0x40, holding<uint32_t>(0x01020304)), { 1, 2, 3, 4 } },
        WireRow { "byte", typed(0x10, holding<uint8_t>(0x7A)), { 0x7A } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelValue, UnknownTypeHasNoWireValue)
{
    uint8_t out[8] = {};
    EXPECT_EQ(typed(0x00, holding<uint8_t>(1)).writeBigEndian(out), 0);
    VorpLevelValue v;
    EXPECT_FALSE(v.readBigEndian(0x12, out, sizeof out));
    // A refused read leaves the value's earlier type in place.
    EXPECT_EQ(v.getType(), 0x10u);
}

TEST(VorpString, ViewsWithoutCopying)
{
    const char* text = "PAGE-Main";
    VorpString whole(text, VorpString::c_takeStrlen);
    EXPECT_EQ(whole.length(), 9u);
    // Comparing the pointers, not the characters, is what proves that nothing was copied.
    EXPECT_EQ(whole.text(), text);
    EXPECT_EQ(whole.type(), 1u);
    VorpString wide(text, 4, 2);
    // Four characters of two bytes each make 8 bytes.
    EXPECT_EQ(wide.byteLength(), 8u);
    // A null pointer overrides the given length of 12.
    VorpString none(nullptr, 12);
    EXPECT_EQ(none.length(), 0u);
    EXPECT_STREQ(VorpString().text(), "");
}

TEST(VorpTimer, ExpiryComparesWithTheInjectedClock)
{
    FakeClock clock(5000);
    EXPECT_EQ(VorpTimer::getCurrentTime(), 5000u);
    // A deadline equal to the current time already counts as expired.
    EXPECT_TRUE(VorpTimer::isExpired(5000));
    EXPECT_FALSE(VorpTimer::isExpired(5001));
    // This is 2^32, one past the largest 32-bit value; a time cut to 32 bits would become 0 and
    // the deadline below would seem to lie ahead.
    clock.set(0x100000000ull);
    EXPECT_TRUE(VorpTimer::isExpired(0xFFFFFFFFull));
    const uint64_t t = VorpTimer::getRandomTime(100, 200);
    EXPECT_GE(t, clock.get() + 100);
    EXPECT_LT(t, clock.get() + 200);
}

TEST(VorpTimer, RandomStaysInItsRange)
{
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(VorpTimer::getRandom(5, 5), 5);
        // The upper bound is excluded, so 0 is the one possible result here; an empty or reversed
        // range gives back its first argument.
        EXPECT_EQ(VorpTimer::getRandom(0, 1), 0);
        EXPECT_EQ(VorpTimer::getRandom(9, 3), 9);
        const int r = VorpTimer::getRandom(-10, 10);
        EXPECT_GE(r, -10);
        EXPECT_LT(r, 10);
        // The span between these bounds is 4294967295, more than an int can hold.
        const int wide = VorpTimer::getRandom(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        (void)wide; // any int; must not overflow
    }
}
