// The demo's list and grid pages fed by the master: zev runs on the demo's
// root with the master simulator on loopback; the master flips to the page,
// fills its table with "^LDN", "^LDT" and "^LDA", sorts it by name ("^LVS") and has
// the box show it ("^LVU"); "^LDR" removes a row by its key, quoted or not,
// and "^LDL" sets a cell.
// The screen must match the reference picture; holding the page's Down
// control (touch records into the touch device) scrolls the list, which the
// master sees as its scroll level; a touch on a line reaches the master as
// the cell's channel and as the selection event of its row.
#include "ZevPanelTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::chrono::milliseconds c_shotInterval { 150 };
// The list page's list port and the Down control's centre; the second
// line's name cell.
constexpr int c_listPort = 2;
constexpr int c_downX = 688;
constexpr int c_downY = 307;
constexpr int c_lineX = 216;
constexpr int c_lineY = 181;

class ZevList : public ZevPanelTest {
protected:
    // Shots of the whole screen into file until two in a row agree and done
    // says so; empty at the deadline.
    template <class Done> std::vector<GfRgb> steady(const std::string& file, int ms, Done done)
    {
        int width = 0;
        int height = 0;
        return ZevPanelTest::steady(
            c_shotInterval, ms, [&] { return shoot(file, &width, &height); }, done);
    }
    // The master's last message of this name once done holds for it; not ok
    // at the deadline.
    template <class Done> VorpCodecPeer::Answer lastWhen(const std::string& name, int ms, Done done)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            VorpCodecPeer::Answer last = master->ask("master-last name=" + name);
            if (last.ok && done(last))
                return last;
            if (Clock::now() > end) {
                last.ok = false;
                return last;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // The text of the list box's last selection event once it is one of
    // these rows (earlier selections report other rows); empty at the
    // deadline.
    std::string selectedRow(std::initializer_list<const char*> rows, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            auto selected = master->ask("master-last name=Custom_DM");
            if (selected.ok && selected.number("event_type") == 1201 && selected.number("event_address") == 40)
                for (const char* row : rows)
                    if (selected["text"] == hexOf(row))
                        return row;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }
};

TEST_F(ZevList, TheMasterFillsTheListATouchScrollsItAndALineReachesTheMaster)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::string file = sysroot.path("/tmp/demo_list.png");
    const std::vector<GfRgb> home = steady(file, testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the power-up page\n" << output();

    command("PAGE-Lists");
    command("^LDN-1,21,3,Rooms");
    // Name, state and an icon number (column type 2), which the first display
    // column shows.
    command("^LDT-21,3,2");
    for (const char* row :
        { "Room 10,Off,1", "Room 9,On,2", "Room 2,Off,4", "Kitchen,On,1", "Hall,Off,6", "Bedroom,On,2", "Study,Off,1" })
        command(std::string("^LDA-21,0,") + row);
    // The box was realized before the table existed, which empties its sort
    // columns: the master names the sort column again.
    command("^LVS-40,1");
    command("^LVU-40");
    const std::vector<GfRgb> list = steady(file, testDeadlineMs(15000), [&](const auto& p) { return p != home; });
    ASSERT_FALSE(list.empty()) << "the list page did not settle\n" << output();
    EXPECT_TRUE(golden::fileMatches("integration/demo_list.png", file));

    // Holding Down steps at once, again after 750 ms and then every 250 ms;
    // each step reports the scroll level and the thumb (levels 1 to 3).
    touch(c_downX, c_downY, true);
    ASSERT_TRUE(waitMaster("log=rx:InputChannelON_DM", testDeadlineMs(10000))) << output();
    // Held until the repeat has stepped to the bottom (thumb 183, below).
    EXPECT_TRUE(lastWhen("LevelValue_DM", testDeadlineMs(10000),
        [](const auto& l) {
            return l.number("port") == c_listPort && l.number("value") == 183;
        }).ok)
        << output();
    touch(c_downX, c_downY, false);
    ASSERT_TRUE(waitMaster("log=rx:InputChannelOFF_DM", testDeadlineMs(10000))) << output();
    const std::vector<GfRgb> scrolled = steady(file, testDeadlineMs(10000), [&](const auto& p) { return p != list; });
    EXPECT_FALSE(scrolled.empty()) << "the list did not scroll\n" << output();
    auto level = ask("master-last name=LevelValue_DM");
    EXPECT_EQ(level.number("port"), c_listPort);
    EXPECT_EQ(level.number("level"), 3);
    // Seven rows on five lines: the thumb's upper edge is 219 at index 1 and
    // 183 at index 2, the bottom.
    const long thumb = level.number("value");
    ASSERT_TRUE(thumb == 219 || thumb == 183) << thumb;
    const int index = thumb == 219 ? 1 : 2;

    // The rows in name order; the second line shows the row at index + 1.
    const char* const sorted[] = { "Bedroom", "Hall", "Kitchen", "Room 2", "Room 9", "Room 10", "Study" };
    touch(c_lineX, c_lineY, true);
    touch(c_lineX, c_lineY, false);
    ASSERT_TRUE(waitMaster("log=rx:Custom_DM", testDeadlineMs(10000))) << output();
    auto push = lastWhen(
        "InputChannelON_DM", testDeadlineMs(10000), [](const auto& l) { return l.number("channel") == 1004; });
    EXPECT_EQ(push.number("port"), c_listPort);
    EXPECT_EQ(push.number("channel"), 1004);
    auto selected = ask("master-last name=Custom_DM");
    EXPECT_EQ(selected.number("event_type"), 1201);
    EXPECT_EQ(selected.number("event_address"), 40);
    EXPECT_EQ(selected.number("value1"), 21 + (1 << 20));
    EXPECT_EQ(selected["text"], hexOf(sorted[index + 1])) << "the row of the line pressed";

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// A row whose key came in quotes (a comma in it) goes with a "^LDR" that
// quotes the key the same way: selecting the third line then reports the
// row after the one removed.
TEST_F(ZevList, TheMasterRemovesARowByItsQuotedKey)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());

    command("PAGE-Lists");
    command("^LDN-1,21,3,Rooms");
    for (const char* row : { "\"Hall, upstairs\",Off,1", "Kitchen,On,1", "Study,Off,1", "Yard,On,1" })
        command(std::string("^LDA-21,0,") + row);
    command("^LVS-40,1");
    command("^LVU-40");
    command("^LDR-21,0,\"Hall, upstairs\"");
    command("^LVU-40");
    command("^LVP-40,3");
    EXPECT_EQ(selectedRow({ "Yard", "Study" }, testDeadlineMs(15000)), "Yard") << "the third line after the removal\n"
                                                                               << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// "^LDL" sets one cell: its value ends at a comma, like every field of a
// list command. Renaming a row's key to "Attic" and words after a comma moves
// it to the top of the name order, under its new key alone.
TEST_F(ZevList, TheMastersCellValueEndsAtAComma)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());

    command("PAGE-Lists");
    command("^LDN-1,21,3,Rooms");
    for (const char* row : { "Kitchen,On,1", "Study,Off,1", "Yard,On,1" })
        command(std::string("^LDA-21,0,") + row);
    command("^LVS-40,1");
    command("^LVU-40");
    command("^LDL-21,1,0,Yard,Attic, north");
    command("^LVU-40");
    command("^LVP-40,1");
    EXPECT_EQ(selectedRow({ "Attic", "Attic, north" }, testDeadlineMs(15000)), "Attic")
        << "the first line after the renaming\n"
        << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The grid page: twelve cells, row by row, of one column of the table; the
// first scene is selected by itself.
TEST_F(ZevList, TheMasterFillsTheGrid)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::string file = sysroot.path("/tmp/demo_grid.png");
    const std::vector<GfRgb> home = steady(file, testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the power-up page\n" << output();

    command("PAGE-Grid");
    command("^LDN-1,22,1,Scenes");
    for (const char* scene : { "Morning", "Day", "Evening", "Night", "Dinner", "Movie", "Party", "Reading", "Away",
             "Cleaning", "Music", "All off", "Guests", "Holiday" })
        command(std::string("^LDA-22,0,") + scene);
    command("^LVU-41");
    const std::vector<GfRgb> grid = steady(file, testDeadlineMs(15000), [&](const auto& p) { return p != home; });
    ASSERT_FALSE(grid.empty()) << "the grid page did not settle\n" << output();
    EXPECT_TRUE(golden::fileMatches("integration/demo_grid.png", file));

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
