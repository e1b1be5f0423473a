// Page and popup command texts through the real parser and page group to the
// panel: which page is current, which popups each page shows, and the popups'
// groups after the commands.
#include "PageTestSupport.h"

#include "command/AddressCommandReceiver.h"
#include "command/CommandPage.h"
#include "command/CommandParser.h"
#include "event/AddressDispatcher.h"
#include "event/CommandData.h"
#include "settings/LocalInfo.h"
#include "support/CategoryLogLines.h"
#include "ui/panel/Panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Sends command text through a real CommandParser into a real Panel, then compares the whole
// result as one line from state(). Nothing waits between run() and state(), so a command must have
// taken effect by the time Command() returns.
class PanelPageCommandTest : public pagetest::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        PagePanelInterface::set(&panel);
        // LocalInfo is a singleton that outlives the test, so its page tracking value is kept here
        // for TearDown() to put back.
        m_track = LocalInfo::getInstance()->get(&LocalRecord::pageTrack);
        LocalInfo::getInstance()->setPageTrack(0);
        parser.setGroup(CommandParser::PageGroup, std::make_unique<CommandPage>(panel));
        for (const char* name : { "Home", "Away" })
            ASSERT_TRUE(panel.pageStore().addPage(makePage(name)));
        // Dialog starts without a group and can be shown beside a member of Rooms, while Menu and
        // Lights share Rooms and displace each other.
        addPopup("Dialog", "");
        addPopup("Menu", "Rooms");
        addPopup("Lights", "Rooms");
        // Commands that name no page act on the current one, so Home has to be current before the
        // first run().
        ASSERT_TRUE(panel.flip("Home", true, false));
    }
    void TearDown() override
    {
        LocalInfo::getInstance()->setPageTrack(m_track);
        // The panel is a member and is destroyed only after TearDown(), so the global pointer is
        // cleared while the panel still exists.
        PagePanelInterface::set(nullptr);
        PageTest::TearDown();
    }

    void addPopup(const char* name, const char* group)
    {
        auto made = std::make_unique<Popup>(timers);
        made->setParameterNoScale(Page::PageName, name, nullptr);
        pagetest::setNumber(*made, Page::PageWidth, 100);
        pagetest::setNumber(*made, Page::PageHeight, 100);
        made->setParameterNoScale(Page::Group, group, nullptr);
        // The state keeps working with the raw pointer after the move below, because moving a
        // unique_ptr hands over ownership and leaves the Popup where it is.
        made->addState(std::make_unique<State>(made.get()), 0);
        made->setPopupView(std::make_unique<pagetest::RecordingPopupView>());
        panel.pageStore().addPopup(std::move(made));
    }
    // The length travels as a uint16_t next to the pointer, so a text must stay within 65535
    // bytes.
    void run(const std::string& text) { parser.Command(1, text.data(), static_cast<uint16_t>(text.size())); }

    // "Home [Dialog Menu] Away [] | Menu:Rooms": the shown popups of every
    // page, then each popup in a group.
    std::string state()
    {
        std::string out;
        for (const char* name : { "Home", "Away" }) {
            out += std::string(out.empty() ? "" : " ") + name + " [";
            std::string shown;
            // Names appear in the order shownPopups() returns them, so the expected strings depend
            // on that order as well as on which popups are shown.
            for (Popup* popup : panel.pageStore().getPage(name)->shownPopups())
                shown += (shown.empty() ? "" : " ") + std::string(popup->getName());
            out += shown + "]";
        }
        // The bar is written even when no popup has a group, so a state without groups ends in a
        // bare "|".
        out += " |";
        // Groups are listed in this fixed order, whatever the order of joining: Dialog added to
        // Rooms last still reads "Dialog:Rooms Menu:Rooms Lights:Rooms".
        for (const char* name : { "Dialog", "Menu", "Lights" }) {
            const GfString group = panel.pageStore().getPopup(name)->getGroup();
            if (!group.empty())
                out += std::string(" ") + name + ":" + std::string(group);
        }
        return out;
    }

    // The order of these members matters: the parser takes the address of addresses, and its page
    // group refers to the panel. Members are destroyed in reverse, so the parser goes first.
    Panel panel { timers };
    AddressCommandReceiver addresses { AddressDispatcher::getInstance() };
    CommandParser parser { &addresses, false };
    uint16_t m_track = 0;
};

struct Row {
    const char* name;
    Texts commands;
    std::string expected;
    // Rows that leave Home current can omit this; those that flip to Away state it.
    const char* current = "Home";
};

// The fixture already brings the gtest Test base, so only the parameter interface is added;
// TestWithParam would bring in a second Test.
class PageCommandRows : public PanelPageCommandTest, public ::testing::WithParamInterface<Row> { };

TEST_P(PageCommandRows, LeaveThePagesAndPopupsAsExpected)
{
    // The commands of a row run in order on one panel, and only the state after the last is
    // compared.
    for (const std::string& command : GetParam().commands)
        run(command);
    EXPECT_EQ(state(), GetParam().expected);
    ASSERT_NE(panel.currentPage(), nullptr);
    EXPECT_EQ(panel.currentPage()->getName(), GetParam().current);
}

// The tail state() gives while the groups are as SetUp() made them. Rows wrap the literal before
// it in std::string because two character pointers cannot be added.
constexpr const char* c_groups = " | Menu:Rooms Lights:Rooms";

// In AGroupShowsOneMember, Lights replaces Menu because both are in Rooms, while the ungrouped
// Dialog stays: "[Dialog Lights]". The rows also mix the short and long command forms, as in
// ToggleTwiceHides, where the long form undoes what the short one showed.
INSTANTIATE_TEST_SUITE_P(Popups, PageCommandRows,
    ::testing::Values(
        Row { "ShowOnTheCurrentPage", { "@PPN-Dialog" }, std::string("Home [Dialog] Away []") + c_groups },
        Row { "ShowOnANamedPage", { "@PPN-Dialog;Away" }, std::string("Home [] Away [Dialog]") + c_groups },
        Row { "LongFormShow", { "PPON-Dialog;Home" }, std::string("Home [Dialog] Away []") + c_groups },
        Row { "NamesAreNotFolded", { "@PPN-dialog", "@PPN-Dialog;home" }, std::string("Home [] Away []") + c_groups },
        Row { "UnknownPopupShowsNothing", { "@PPN-Nope" }, std::string("Home [] Away []") + c_groups },
        Row { "UnknownPageShowsNothing", { "@PPN-Dialog;Nowhere" }, std::string("Home [] Away []") + c_groups },
        Row { "AGroupShowsOneMember", { "@PPN-Menu", "@PPN-Dialog", "@PPN-Lights" },
            std::string("Home [Dialog Lights] Away []") + c_groups },
        Row { "Hide", { "@PPN-Dialog", "@PPN-Menu", "@PPF-Dialog" }, std::string("Home [Menu] Away []") + c_groups },
        Row { "HideOnANamedPageOnly", { "@PPN-Dialog", "@PPN-Dialog;Away", "PPOF-Dialog;Away" },
            std::string("Home [Dialog] Away []") + c_groups },
        Row { "ToggleShows", { "@PPG-Dialog" }, std::string("Home [Dialog] Away []") + c_groups },
        Row { "ToggleTwiceHides", { "@PPG-Dialog", "PPOG-Dialog" }, std::string("Home [] Away []") + c_groups },
        Row { "ToggleOnANamedPage", { "@PPG-Dialog;Away" }, std::string("Home [] Away [Dialog]") + c_groups },
        Row { "HideAnywhere", { "@PPN-Dialog", "@PPN-Dialog;Away", "@PPN-Menu", "@PPK-Dialog" },
            std::string("Home [Menu] Away []") + c_groups },
        Row { "ClearOneNamedPage", { "@PPN-Dialog", "@PPN-Menu;Away", "@PPN-Dialog;Away", "@PPA-Away" },
            std::string("Home [Dialog] Away []") + c_groups },
        Row { "ClearWithoutANameClearsEveryPage", { "@PPN-Dialog", "@PPN-Menu;Away", "@PPA-" },
            std::string("Home [] Away []") + c_groups },
        Row { "ClearAllClearsEveryPageNotOnlyTheCurrent", { "@PPN-Dialog", "@PPN-Menu", "@PPN-Lights;Away", "@PPX" },
            std::string("Home [] Away []") + c_groups }),
    [](const auto& info) { return std::string(info.param.name); });

// In AddingClosesTheOtherShownMembers, Dialog joins Rooms while shown on Home, so Menu closes
// there; Away does not show Dialog and keeps its Menu. RemoveIgnoresTheGroupNamed takes Menu out
// of Rooms although the command names Elsewhere.
INSTANTIATE_TEST_SUITE_P(Groups, PageCommandRows,
    ::testing::Values(
        Row { "AddToAGroup", { "@APG-Dialog;Rooms" }, "Home [] Away [] | Dialog:Rooms Menu:Rooms Lights:Rooms" },
        Row { "AddingClosesTheOtherShownMembers", { "@PPN-Menu", "@PPN-Dialog", "@PPN-Menu;Away", "@APG-Dialog;Rooms" },
            "Home [Dialog] Away [Menu] | Dialog:Rooms Menu:Rooms Lights:Rooms" },
        Row { "RemoveIgnoresTheGroupNamed", { "@DPG-Menu;Elsewhere" }, "Home [] Away [] | Lights:Rooms" },
        Row { "RemoveWithoutAGroup", { "@DPG-Lights" }, "Home [] Away [] | Menu:Rooms" },
        Row { "ClearAGroup", { "@CPG-Rooms" }, "Home [] Away [] |" },
        Row { "AClearedGroupShowsBoth", { "@CPG-Rooms", "@PPN-Menu", "@PPN-Lights" }, "Home [Menu Lights] Away [] |" },
        Row { "ClearAnUnknownGroup", { "@CPG-Kitchen" }, std::string("Home [] Away []") + c_groups }),
    [](const auto& info) { return std::string(info.param.name); });

// A flip to an unknown page leaves Home current. With an effect, the page name ends at the first
// comma. Popups belong to their page: Menu stays on Home after the flip to Away.
INSTANTIATE_TEST_SUITE_P(Flips, PageCommandRows,
    ::testing::Values(Row { "Flip", { "PAGE-Away" }, std::string("Home [] Away []") + c_groups, "Away" },
        Row { "FlipToAnUnknownPage", { "PAGE-Nowhere" }, std::string("Home [] Away []") + c_groups },
        Row { "FlipWithAnEffect", { "^AFP-Away,Fade,3,20" }, std::string("Home [] Away []") + c_groups, "Away" },
        Row { "FlipKeepsThePopupsOfEachPage", { "@PPN-Dialog;Away", "@PPN-Menu", "PAGE-Away" },
            std::string("Home [Menu] Away [Dialog]") + c_groups, "Away" }),
    [](const auto& info) { return std::string(info.param.name); });

// The list runs from the page left last: leaving Home gives "Home", then leaving Away puts "Away"
// in front of it.
TEST_F(PanelPageCommandTest, FlipsPushThePreviousPage)
{
    run("PAGE-Away");
    run("^AFP-Home");
    const auto previous = panel.flipper().previousList().snapshot();
    ASSERT_EQ(previous.size(), 2u);
    EXPECT_EQ(previous[0]->getName(), "Away");
    EXPECT_EQ(previous[1]->getName(), "Home");
}

TEST_F(PanelPageCommandTest, LockedFlipsRefuseShowAndToggleButNotHide)
{
    run("@PPN-Dialog");
    run("@PPN-Menu;Away");
    panel.flipper().setFlipsLocked(true);
    run("@PPN-Lights");
    // Dialog is already shown, so this toggle would hide it; its staying in the expected state
    // proves the toggle was refused and not merely that nothing new was shown.
    run("@PPG-Dialog");
    run("PPOF-Menu;Away");
    panel.flipper().setFlipsLocked(false);
    EXPECT_EQ(state(), std::string("Home [Dialog] Away []") + c_groups);
}

// Calls executeCommand() directly, since the test needs an id rather than a command text. The call
// is logged on entry with its type, then again once no family has taken the id.
TEST_F(PanelPageCommandTest, AnIdNoFamilyTakesIsLoggedAsUnhandled)
{
    CategoryLogLines lines("command");
    CommandData data;
    data.clear();
    data.id = 184;
    panel.executeCommand(data);
    EXPECT_TRUE(lines.contains("Panel::executeCommand type=184"));
    EXPECT_TRUE(lines.contains("Panel::executeCommand unhandled command 184"));
}

} // namespace
