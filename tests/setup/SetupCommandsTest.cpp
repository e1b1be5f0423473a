/*
 * Pins down, character for character, the command strings that the builders hand to the panel.
 * Each table row pairs a small lambda that builds one command with the exact text expected, and a
 * single parameterized test runs the rows; a separate test sends raw bytes through the text
 * cleaner.
 */
#include "setup/SetupCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct BuilderRow {
    const char* name;
    std::function<GfString()> build;
    const char* expected;
};

class SetupBuilders : public ::testing::TestWithParam<BuilderRow> { };

TEST_P(SetupBuilders, BuildTheCommandText)
{
    // The left side is a std::string, so this compares contents, not pointers.
    EXPECT_EQ(std::string(GetParam().build().c_str()), GetParam().expected);
}

// The two subpage forms treat their numbers differently: showing with 0 and 11 ends in ",11,0",
// while hiding with 3 and 9 ends in ",3" and drops the 9.
INSTANTIATE_TEST_SUITE_P(Commands, SetupBuilders,
    ::testing::Values(
        BuilderRow { "TextTakesTheAppendedValue", [] { return makeTextCommand(584, 0) + "120"; }, "^TXT-584,0,120" },
        BuilderRow { "TextOfAddressZero", [] { return makeTextCommand(0, 0); }, "^TXT-0,0," },
        BuilderRow { "EnableOff", [] { return makeEnableCommand(411, false); }, "^ENA-411,0" },
        BuilderRow { "EnableOn", [] { return makeEnableCommand(411, true); }, "^ENA-411,1" },
        BuilderRow { "ShowOn", [] { return makeShowCommand(8, true); }, "^SHO-8,1" },
        BuilderRow { "ShowOff", [] { return makeShowCommand(901, false); }, "^SHO-901,0" },
        BuilderRow { "InputMaskEndsAtItsSeparator", [] { return makeInputMaskCommand(12); }, "^BIM-12," },
        BuilderRow { "MaxLengthInFull", [] { return makeMaxLengthCommand(5, 4294967295u); }, "^BML-5,4294967295" },
        BuilderRow { "SubpageShowPutsTheSecondNumberFirst",
            [] { return makeSubpageCommand(1272, true, "__spStatusLampHours", 0, 11); },
            "^SSH-1272,__spStatusLampHours,11,0" },
        BuilderRow { "SubpageHideCarriesTheFirstNumberOnly",
            [] { return makeSubpageCommand(1260, false, "__spPanelCameraEnable", 0, 0); },
            "^SHD-1260,__spPanelCameraEnable,0" },
        BuilderRow { "SubpageWithoutName", [] { return makeSubpageCommand(7, false, "", 3, 9); }, "^SHD-7,,3" }),
    [](const ::testing::TestParamInfo<BuilderRow>& info) { return std::string(info.param.name); });

TEST(SetupCommandText, ControlCharactersCannotEndTheCommand)
{
    // The literal has 14 characters, so a length of 15 takes in its closing null as well; that
    // null is the blank at the end of the expected text.
    const GfString outside("CPU\r\nLoad\x01:\x7f 1", 15);
    EXPECT_EQ(std::string(setupCommandText(outside).c_str()), "CPU  Load :  1 ");
    // A byte above 0x7F is no control character here and stays, as does the comma.
    EXPECT_EQ(std::string(setupCommandText("Panel v1.2, \xb0").c_str()), "Panel v1.2, \xb0");
}

} // namespace
