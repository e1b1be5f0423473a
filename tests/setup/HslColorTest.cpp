/*
 * Checks the colour conversions against fixed tables: rgbToHsl and hslToRgb with components from 0
 * to 1, and hueToRgb, which gives one channel from a hue measured in turns. Doubles are compared
 * to within a few units in the last place, bytes exactly, because the conversion to bytes
 * truncates. The final test joins both directions and shows that a round trip may lose one step.
 */
#include "setup/color/HslColor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ToHslRow {
    const char* name;
    GfRgb colour;
    double h;
    double s;
    double l;
};

class RgbToHsl : public ::testing::TestWithParam<ToHslRow> { };

TEST_P(RgbToHsl, GivesTheModelsComponents)
{
    // Values no conversion gives, so an output left unwritten shows even where 0 is expected.
    double h = -1;
    double s = -1;
    double l = -1;
    rgbToHsl(GetParam().colour, h, s, l);
    EXPECT_DOUBLE_EQ(h, GetParam().h);
    EXPECT_DOUBLE_EQ(s, GetParam().s);
    EXPECT_DOUBLE_EQ(l, GetParam().l);
}

INSTANTIATE_TEST_SUITE_P(Colours, RgbToHsl,
    ::testing::Values(ToHslRow { "Red", 0xFFFF0000u, 0, 1, 0.5 }, ToHslRow { "Green", 0xFF00FF00u, 1.0 / 3, 1, 0.5 },
        ToHslRow { "Blue", 0xFF0000FFu, 2.0 / 3, 1, 0.5 }, ToHslRow { "Magenta", 0xFFFF00FFu, 5.0 / 6, 1, 0.5 },
        ToHslRow { "Grey", 0xFF808080u, 0, 0, 128 / 255.0 }, ToHslRow { "Black", 0xFF000000u, 0, 0, 0 },
        ToHslRow { "White", 0xFFFFFFFFu, 0, 0, 1 }, ToHslRow { "AlphaIgnored", 0x00FF0000u, 0, 1, 0.5 },
        ToHslRow { "DarkRedBelowHalf", 0xFF800000u, 0, 1, 128 / 255.0 * 0.5 }),
    [](const ::testing::TestParamInfo<ToHslRow>& row) { return std::string(row.param.name); });

struct ToRgbRow {
    const char* name;
    double h;
    double s;
    double l;
    GfRgb colour;
};

class HslToRgb : public ::testing::TestWithParam<ToRgbRow> { };

// Channels are cut, not rounded: 0.5 * 255 is 127.5 and gives 7F. A negative lightness ends at 0
// instead of wrapping to a large byte.
TEST_P(HslToRgb, TruncatesEachChannel)
{
    EXPECT_EQ(hslToRgb(GetParam().h, GetParam().s, GetParam().l), GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(Colours, HslToRgb,
    ::testing::Values(ToRgbRow { "Red", 0, 1, 0.5, 0xFFFF0000u }, ToRgbRow { "GreyAnyHue", 0.7, 0, 0.5, 0xFF7F7F7Fu },
        ToRgbRow { "Green", 1.0 / 3, 1, 0.5, 0xFF00FF00u }, ToRgbRow { "Blue", 2.0 / 3, 1, 0.5, 0xFF0000FFu },
        ToRgbRow { "White", 0, 0, 1, 0xFFFFFFFFu }, ToRgbRow { "Black", 0.2, 1, 0, 0xFF000000u },
        ToRgbRow { "LightAboveHalf", 0, 1, 0.75, 0xFFFF7F7Fu }, ToRgbRow { "NegativeIsZero", 0, 0, -0.5, 0xFF000000u }),
    [](const ::testing::TestParamInfo<ToRgbRow>& row) { return std::string(row.param.name); });

// Colours whose hue lies on a whole number of 255ths, where the order of the
// sector formula's operations decides the level the picker truncates.
struct HueLevelRow {
    const char* name;
    GfRgb colour;
    uint32_t level;
};

// The exact hue of 0x00110E is ((14 - 0) / 17 + 2) / 6 = 8/17, or level 120, but in doubles it
// falls just short and truncates to 119. Reordering the divisions may thus move a picker level by
// one.
class HueLevel : public ::testing::TestWithParam<HueLevelRow> { };

TEST_P(HueLevel, IsTheTruncatedSectorResult)
{
    double h = -1;
    double s = -1;
    double l = -1;
    rgbToHsl(GetParam().colour, h, s, l);
    EXPECT_EQ(static_cast<uint32_t>(h * 255), GetParam().level) << h;
}

INSTANTIATE_TEST_SUITE_P(Colours, HueLevel,
    ::testing::Values(HueLevelRow { "BlueSector", 0xFF000A55u, 165 },
        HueLevelRow { "BlueSectorDoubled", 0xFF0014AAu, 165 }, HueLevelRow { "GreenSector", 0xFF00110Eu, 119 }),
    [](const ::testing::TestParamInfo<HueLevelRow>& row) { return std::string(row.param.name); });

// The channel of a turn, with one step outside [0, 1] wrapped.
struct ChannelRow {
    const char* name;
    double h;
    double channel;
};

class HueToRgb : public ::testing::TestWithParam<ChannelRow> { };

// The limits 0.25 and 0.75 make the slopes easy to follow: at 1/12 the rise gives 0.25 + 0.5 *
// 6/12 = 0.5, and -11/12 wraps to the same place. 1.0 isn't above 1, so it isn't wrapped and falls
// in the last third.
TEST_P(HueToRgb, FollowsTheSectors)
{
    EXPECT_DOUBLE_EQ(hueToRgb(0.25, 0.75, GetParam().h), GetParam().channel);
}

INSTANTIATE_TEST_SUITE_P(Turns, HueToRgb,
    ::testing::Values(ChannelRow { "RisingSixth", 1.0 / 12, 0.5 }, ChannelRow { "TopHalf", 0.4, 0.75 },
        ChannelRow { "Falling", 7.0 / 12, 0.5 }, ChannelRow { "LastThird", 0.9, 0.25 },
        ChannelRow { "NegativeWraps", -11.0 / 12, 0.5 }, ChannelRow { "AboveOneWraps", 1.4, 0.75 },
        ChannelRow { "OneIsTheLastSector", 1.0, 0.25 }),
    [](const ::testing::TestParamInfo<ChannelRow>& row) { return std::string(row.param.name); });

// Truncation can lose a step in a channel, so equality can't be required. The test allows a
// difference of 1 per channel and, in the last check, insists that at least one occurs among the
// 52 colours.
TEST(HslRoundTrip, NeedNotGiveTheSameBytesBack)
{
    int differing = 0;
    for (uint32_t v = 0; v < 256; v += 5) {
        const GfRgb colour = 0xFF000000u | v << 16 | (255 - v) << 8 | (v / 2);
        double h, s, l;
        rgbToHsl(colour, h, s, l);
        const GfRgb back = hslToRgb(h, s, l);
        EXPECT_EQ(back >> 24, 0xFFu);
        for (int shift : { 0, 8, 16 }) {
            const int a = static_cast<int>((colour >> shift) & 0xFF);
            const int b = static_cast<int>((back >> shift) & 0xFF);
            EXPECT_LE(std::abs(a - b), 1) << std::hex << colour;
            differing += a != b;
        }
    }
    EXPECT_GT(differing, 0);
}

} // namespace
