// The start-up report of the program's seams: a seam the build provides but
// nothing installed is "default" and fails the report; one whose service is
// not built says so.
#include "program/ProgramWiring.h"

#include "core/App.h"
#include "core/VideocomInterface.h"
#include "phal/PHALKeeper.h"
#include "support/FakePhal.h" // tests/phal
#include "ui/panel/Panel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

namespace {

using Seam = ProgramWiring::Seam;
using State = ProgramWiring::SeamState;

// Checks how ProgramWiring turns two facts about a seam, whether the build provides it and whether
// something is installed, into a state and a line of the report. The first tests use seams made up
// on the spot; the last takes the real table of a ProgramWiring and looks at its video calls row
// under a fake board. That test works on the process-wide PHALKeeper and App, so it has to put
// both back.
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

// Installed is decided first: a service that is there counts as installed even where the build
// says it is not provided. Only without one does the built flag choose between Default and
// NotBuilt.
INSTANTIATE_TEST_SUITE_P(, SeamStates,
    ::testing::Values(SeamRow { "BuiltAndInstalled", true, true, State::Installed },
        SeamRow { "BuiltButLeftAtDefault", true, false, State::Default },
        SeamRow { "NotBuilt", false, false, State::NotBuilt },
        SeamRow { "InstalledBeforeTheTableKnew", false, true, State::Installed }),
    [](const ::testing::TestParamInfo<SeamRow>& row) { return std::string(row.param.label); });

TEST(ProgramWiringReport, NamesEverySeamWithItsState)
{
    // The last seam has no query at all. It counts as not installed, and since it is built it
    // reads as default.
    const std::vector<Seam> seams { { "border styles", true, [] { return true; } },
        { "key codes", true, [] { return false; } }, { "sound", false, [] { return false; } },
        { "nothing to ask", true, nullptr } };
    EXPECT_EQ(std::string(ProgramWiring::describe(seams).c_str()),
        "border styles=installed, key codes=default, sound=not built, nothing to ask=default");
}

// The video calls row: built where the board has a camera, so that a board
// with one that was left without them shows it.
struct VideoCallsRow {
    const char* label;
    bool camera;
    bool installed;
    State state;
};

// The camera answer can be set for each row, which lets one fake stand for both kinds of board.
class CameraPhal : public FakePhal {
public:
    bool supportsVideoCom() override { return m_camera; }
    bool m_camera = false;
};

class VideoCallsSeam : public ::testing::TestWithParam<VideoCallsRow> { };

TEST_P(VideoCallsSeam, FollowsTheBoard)
{
    const VideoCallsRow& row = GetParam();
    CameraPhal phal;
    // Set before the wiring is made, so the table sees the right board whether it asks then or
    // later.
    phal.m_camera = row.camera;
    // The fake lives on this test's stack while the keeper outlives it, so the earlier PHAL is
    // remembered and put back at the end.
    PHAL* previous = PHALKeeper::getInstance()->phal();
    PHALKeeper::getInstance()->setPhal(&phal);
    App* app = App::getInstance();
    if (row.installed)
        app->setVideocom(new VideocomInterface());
    {
        ProgramWiring wiring(*Panel::Instance());
        const auto& seams = wiring.seams();
        // Found by name, so the row may move within the table, but renaming it breaks this test.
        auto seam = std::find_if(
            seams.begin(), seams.end(), [](const Seam& s) { return std::string(s.name) == "video calls"; });
        ASSERT_NE(seam, seams.end());
        EXPECT_EQ(ProgramWiring::stateOf(*seam), row.state);
    }
    // Leaves the application without video calls; otherwise the next row, which installs nothing,
    // would find this one's.
    app->setVideocom(nullptr);
    PHALKeeper::getInstance()->setPhal(previous);
}

INSTANTIATE_TEST_SUITE_P(, VideoCallsSeam,
    ::testing::Values(VideoCallsRow { "CameraBoardWithVideoCalls", true, true, State::Installed },
        VideoCallsRow { "CameraBoardLeftWithout", true, false, State::Default },
        VideoCallsRow { "BoardWithoutACamera", false, false, State::NotBuilt }),
    [](const ::testing::TestParamInfo<VideoCallsRow>& row) { return std::string(row.param.label); });

} // namespace
