/*
 * Checks the translation between Linux and panel key codes, each direction with a table of rows
 * run through one parameterised test. The directions are not inverses: Enter 28 becomes 13, but 13
 * goes back to 96. A key without a counterpart gives 255 towards the panel and 0 towards Linux.
 */
#include "command/KeyCodeMap.h"

#include <gtest/gtest.h>

namespace {

struct KeyRow {
    const char* name;
    uint32_t linuxKey;
    uint8_t panelKey;
};

class KeyCodeMapToPanel : public ::testing::TestWithParam<KeyRow> { };

TEST_P(KeyCodeMapToPanel, Translates)
{
    const KeyCodeMap map;
    EXPECT_EQ(map.toPanelKey(GetParam().linuxKey), GetParam().panelKey);
}

// The names become part of the test names, so they must be unique within the table. The row with
// -1 passes 4294967295, which has to end as "no key" and not as a table index.
INSTANTIATE_TEST_SUITE_P(Keys, KeyCodeMapToPanel,
    ::testing::Values(KeyRow { "PauseTakesItsLaterCode", 119, 153 }, KeyRow { "SysRqTakesItsLaterCode", 99, 155 },
        KeyRow { "LetterHasNone", 30, 255 }, KeyRow { "BothMetasShare", 126, 157 }, KeyRow { "LeftMeta", 125, 157 },
        KeyRow { "EnterAndKeypadEnter", 96, 13 }, KeyRow { "Enter", 28, 13 }, KeyRow { "F10", 68, 140 },
        KeyRow { "F11", 87, 141 }, KeyRow { "Tab", 15, 156 }, KeyRow { "Backspace", 14, 8 },
        KeyRow { "NegativeHasNone", static_cast<uint32_t>(-1), 255 }),
    [](const auto& info) { return std::string(info.param.name); });

struct ReverseRow {
    const char* name;
    uint8_t panelKey;
    int32_t linuxKey;
};

class KeyCodeMapToLinux : public ::testing::TestWithParam<ReverseRow> { };

TEST_P(KeyCodeMapToLinux, Translates)
{
    const KeyCodeMap map;
    EXPECT_EQ(map.toLinuxKey(GetParam().panelKey), GetParam().linuxKey);
}

// Both panel codes of a doubled key lead back to it: 152 and 153 give 119, while 119 itself gives
// 153.
INSTANTIATE_TEST_SUITE_P(Codes, KeyCodeMapToLinux,
    ::testing::Values(ReverseRow { "EnterGivesKeypadEnter", 13, 96 }, ReverseRow { "MetaGivesLeftMeta", 157, 125 },
        ReverseRow { "EitherPauseCode", 152, 119 }, ReverseRow { "SecondPause", 153, 119 },
        ReverseRow { "EitherSysRqCode", 154, 99 }, ReverseRow { "SecondSysRq", 155, 99 },
        ReverseRow { "PrintableHasNone", 65, 0 }, ReverseRow { "F1", 131, 59 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyCodeMap, ServesThePassThroughThroughItsInterface)
{
    const KeyCodeMap map;
    const KeyCodeMapInterface& face = map;
    EXPECT_EQ(face.toPanelKey(106), 162);
}

} // namespace
