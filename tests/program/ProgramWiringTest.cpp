// The start-up report of the program's seams: a seam the build provides but
// nothing installed is "default" and fails the report; one whose service is
// not built says so.
#include "program/ProgramWiring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Seam = ProgramWiring::Seam;
using State = ProgramWiring::SeamState;

struct SeamRow {
    const char* label;
    bool built;
    bool installed;
    State state;
};

class SeamStates : public ::testing::TestWithParam<SeamRow> { };

TEST_P(SeamStates, FollowTheBuildAndTheInstall)
{
    const SeamRow& row = GetParam();
    const Seam seam { "x", row.built, [&row] { return row.installed; } };
    EXPECT_EQ(ProgramWiring::stateOf(seam), row.state);
}

INSTANTIATE_TEST_SUITE_P(, SeamStates,
    ::testing::Values(SeamRow { "BuiltAndInstalled", true, true, State::Installed },
        SeamRow { "BuiltButLeftAtDefault", true, false, State::Default },
        SeamRow { "NotBuilt", false, false, State::NotBuilt },
        SeamRow { "InstalledBeforeTheTableKnew", false, true, State::Installed }),
    [](const ::testing::TestParamInfo<SeamRow>& row) { return std::string(row.param.label); });

TEST(ProgramWiringReport, NamesEverySeamWithItsState)
{
    const std::vector<Seam> seams { { "border styles", true, [] { return true; } },
        { "key codes", true, [] { return false; } }, { "sound", false, [] { return false; } },
        { "nothing to ask", true, nullptr } };
    EXPECT_EQ(std::string(ProgramWiring::describe(seams).c_str()),
        "border styles=installed, key codes=default, sound=not built, nothing to ask=default");
}

} // namespace
