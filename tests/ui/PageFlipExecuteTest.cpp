/*
 * A value-parameterised suite builds one command per row, executes it and compares what the
 * recording panel of the PageTest fixture took down with the text in the row. The command is given
 * a transition, a time and a second number in each row, so the rows also show which actions pass
 * them on. A last test executes two commands in turn and checks the order of the calls.
 */
#include "PageTestSupport.h"
#include "core/App.h"
#include "core/SetupInterface.h"
#include "ui/panel/PageFlipCommand.h"

#include <gtest/gtest.h>

using namespace pagetest;

namespace {

class Renaming : public SetupInterface {
public:
    void showSetupPage() override { }
    GfString translateSystemName(const GfString& name) override
    {
        return name == "__keyboard" ? GfString("_keyboard") : GfString();
    }
};

// An empty call means that executing the action must not reach the panel at all.
struct ExecuteRow {
    const char* name;
    uint32_t action;
    const char* target;
    const char* call;
};

class PageFlipExecute : public PageTest, public ::testing::WithParamInterface<ExecuteRow> { };

TEST_P(PageFlipExecute, CallsThePanel)
{
    // The setup sits in App just while the command runs and is taken out again, so the tests that
    // follow do not see its renaming.
    App::getInstance()->setSetup(new Renaming);
    const PageFlipCommand command(GfString(GetParam().target), GetParam().action, GfString(), GfString("fade"), 3, 20);
    command.execute();
    App::getInstance()->setSetup(nullptr);
    const std::vector<std::string> calls = pagePanel.taken();
    if (*GetParam().call == '\0')
        EXPECT_TRUE(calls.empty());
    else
        EXPECT_EQ(calls, std::vector<std::string> { GetParam().call });
}

// Rows 10 and 11 pass on fade 3 20 from the command, while the plain flips 1, 2 and 9 replace it
// with no transition and 0 15. The two previous-page rows drop their target.
INSTANTIATE_TEST_SUITE_P(Actions, PageFlipExecute,
    ::testing::Values(ExecuteRow { "Standard", 1, "Main", "flip Main push  0 15" },
        ExecuteRow { "Previous", 2, "ignored", "flip  push  0 15" },
        ExecuteRow { "Show", 3, "Lights", "show Lights  notify" },
        ExecuteRow { "ShowTranslated", 3, "__keyboard", "show _keyboard  notify" },
        ExecuteRow { "Hide", 4, "Lights", "hide Lights  notify" },
        ExecuteRow { "Toggle", 5, "Lights", "toggle Lights  notify" },
        ExecuteRow { "ClearGroup", 6, "G", "group G notify" },
        ExecuteRow { "ClearPage", 7, "Main", "clear Main notify" },
        ExecuteRow { "ClearPanel", 8, "Main", "clear  notify" },
        ExecuteRow { "Forget", 9, "Main", "flip Main forget  0 15" },
        ExecuteRow { "Animated", 10, "Main", "flip Main push fade 3 20" },
        ExecuteRow { "PreviousAnimated", 11, "x", "flip  push fade 3 20" }, ExecuteRow { "Unknown", 0, "Main", "" }),
    [](const auto& info) { return std::string(info.param.name); });

// One press runs the list in order: the hide goes out before the show.
TEST_F(PageTest, PageFlipListRunsInOrder)
{
    const PageFlipCommand hide(GfString("A"), PageFlipCommand::HidePopup, {}, {}, 0, 15);
    const PageFlipCommand show(GfString("B"), PageFlipCommand::ShowPopup, {}, {}, 0, 15);
    hide.execute();
    show.execute();
    EXPECT_EQ(pagePanel.taken(), (std::vector<std::string> { "hide A  notify", "show B  notify" }));
}

} // namespace
