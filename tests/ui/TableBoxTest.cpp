// Table boxes fed by list-data command scripts through the real parser: the
// display list (wrap rotation, natural sort, filter), the scroll levels, the
// selection events, the action columns, reorder, the repeat on a driven clock
// and the grid box's row alignment.
#include "TableBoxTestSupport.h"

#include "event/NavigationEvent.h"
#include "ui/panel/ScrollEvent.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

using namespace tabletest;

namespace {

using Texts = std::vector<std::string>;

// With ten rows on four lines the last ordinary start is 10 - 4 = 6, which six single steps on
// channel 2 reach. With wrap on, a further step turns the list instead of stopping, so row0
// follows row9.
TEST_F(TableBoxTest, WrapRotatesTheDisplayListPastTheEnd)
{
    makeTable(1, numbered(10));
    makeBox<ListBox>(4, 1, { { TableBox::Wrap, "1" } });
    realizePage();
    for (int i = 0; i < 6; ++i)
        press(2);
    EXPECT_EQ(box->getDisplayIndex(), 6u);
    EXPECT_EQ(column(0), (Texts { "row6", "row7", "row8", "row9" }));
    press(2);
    EXPECT_EQ(column(0), (Texts { "row7", "row8", "row9", "row0" }));
    // Row 7 on top, counted back from the end of ten rows, gives 7 - 10 = -3. The step back on
    // channel 1 has to undo the rotation completely, otherwise later indexes would refer to a
    // shifted list.
    EXPECT_EQ(box->getRotation(), -3);
    press(1);
    EXPECT_EQ(column(0), (Texts { "row6", "row7", "row8", "row9" }));
    EXPECT_EQ(box->getRotation(), 0);
}

TEST_F(TableBoxTest, WithoutWrapTheScrollStopsAtTheEnds)
{
    makeTable(1, numbered(10));
    makeBox<ListBox>(4, 1);
    realizePage();
    // Nine presses are three more than the six steps available, so the last three must change
    // nothing.
    for (int i = 0; i < 9; ++i)
        press(2);
    EXPECT_EQ(column(0), (Texts { "row6", "row7", "row8", "row9" }));
    // Channel 5 goes to the top in one press. The step up after it then starts at index 0, where
    // an unsigned index would run below zero if it were not held.
    press(5);
    EXPECT_EQ(column(0), (Texts { "row0", "row1", "row2", "row3" }));
    press(1);
    EXPECT_EQ(box->getDisplayIndex(), 0u);
}

TEST_F(TableBoxTest, ASecondRealizeRegistersTheListPortOnce)
{
    makeTable(1, numbered(10));
    makeBox<ListBox>(4, 1);
    realizePage();
    // If this second call added the box to the list port again, one press would arrive twice and
    // the index would be 2.
    box->realize();
    press(2);
    EXPECT_EQ(box->getDisplayIndex(), 1u) << "one step per press";
}

// Level 1 runs against the index: 255 is the top and 0 the last start. Twenty rows on five lines
// give a maximum of 15, so index 5 reports 255 - 255 x 5 / 15 = 170.
TEST_F(TableBoxTest, ScrollLevelsAndThumb)
{
    makeTable(1, numbered(20));
    makeBox<ListBox>(5, 1);
    realizePage();
    EXPECT_EQ(recorder.levels[0], 255) << "realize reports the top";
    for (int i = 0; i < 5; ++i)
        press(2);
    EXPECT_EQ(box->getDisplayMax(), 15u);
    EXPECT_EQ(recorder.levels[0], 170);
    EXPECT_EQ(recorder.levels[1], 129);
    EXPECT_EQ(recorder.levels[2], 192);
}

// The reverse of the reported level: the index is the maximum times (255 - level) / 255, rounded
// down. Level 128 gives 15 x 127 / 255 = 7.47, so 7.
TEST_F(TableBoxTest, LevelOneFromAnotherElementMovesTheBox)
{
    makeTable(1, numbered(20));
    makeBox<ListBox>(5, 1);
    realizePage();
    nVariant value;
    value.setUByte(0);
    LevelDispatcher::getInstance()->sendLevel(c_listPort, 1, &value, nullptr);
    EXPECT_EQ(box->getDisplayIndex(), 15u);
    value.setUByte(128);
    LevelDispatcher::getInstance()->sendLevel(c_listPort, 1, &value, nullptr);
    EXPECT_EQ(box->getDisplayIndex(), 7u);
    value.setUByte(255);
    LevelDispatcher::getInstance()->sendLevel(c_listPort, 1, &value, nullptr);
    EXPECT_EQ(box->getDisplayIndex(), 0u);
    // The box's own level is not taken as input.
    value.setUByte(0);
    // The last argument names the sender, here the box itself. Level 0 from anyone else would move
    // the index to 15, so staying at 0 shows that it was ignored; without that rule the box would
    // react to its own reports.
    box->levelInput(c_listPort, 1, &value, box.get());
    EXPECT_EQ(box->getDisplayIndex(), 0u);
}

TEST_F(TableBoxTest, ANewSelectionSendsDeselectBeforeSelectAndMovesTheSelectChannel)
{
    // The inner quotes keep "2,31" together as one cell; a bare comma would split it into two.
    // Porch has an empty second cell and so no channel.
    makeTable(2, { "Kitchen,\"2,31\"", "Hall,\"2,32\"", "Porch," });
    command("^LDT-" + std::to_string(c_tableAddress) + ",2,5");
    makeBox<ListBox>(3, 1);
    realizePage();
    // The table's port sits above bit 20 of the first event value: 21 + (1 << 20) = 1048597. The
    // second value is the table row counted from 1.
    const std::string tableId = std::to_string(c_tableAddress + (c_tablePort << 20));
    EXPECT_EQ(recorder.taken(), (Texts { "1201 40 " + tableId + ",1,1 Kitchen", "push 2,31=1" }))
        << "the first item is selected by itself";
    EXPECT_EQ(feedback(0), 1);
    press(TableBox::c_firstCellChannel + 1);
    // The order matters to whoever listens: the old item is deselected (1202) and its channel
    // released before the new one is selected (1201) and its channel pushed, so two select
    // channels are never on together.
    EXPECT_EQ(recorder.taken(),
        (Texts {
            "1202 40 " + tableId + ",1,1 Kitchen", "push 2,31=0", "1201 40 " + tableId + ",2,1 Hall", "push 2,32=1" }));
    EXPECT_EQ(feedback(0), 0);
    EXPECT_EQ(feedback(1), 1);
    // The selected item again: nothing on this panel.
    press(TableBox::c_firstCellChannel + 1);
    EXPECT_TRUE(recorder.taken().empty());
    // A rebuild releases the held channel.
    view("^LVU");
    // The rebuild may send other lines as well, so the test looks for the release among them
    // instead of comparing the whole list.
    const Texts after = recorder.taken();
    EXPECT_NE(std::find(after.begin(), after.end(), "push 2,32=0"), after.end());
}

TEST_F(TableBoxTest, PressChannelsStayOnThePanelsPorts)
{
    makeTable(2, { "Good,\"2,41\"", "Foreign,\"99,42\"", "Zero,\"2,0\"" });
    command("^LDT-" + std::to_string(c_tableAddress) + ",2,3");
    makeBox<ListBox>(3, 1);
    realizePage();
    // Drops the events of the first item's automatic selection, so that what follows comes from
    // the press alone.
    recorder.taken();
    ChannelDispatcher::getInstance()->sendChannel(c_listPort, TableBox::c_firstCellChannel, 1, nullptr);
    Texts pressed = recorder.taken();
    EXPECT_EQ(std::count(pressed.begin(), pressed.end(), "push 2,41=1"), 1);
    ChannelDispatcher::getInstance()->sendChannel(c_listPort, TableBox::c_firstCellChannel, 0, nullptr);
    EXPECT_EQ(recorder.taken(), Texts { "push 2,41=0" });
    press(TableBox::c_firstCellChannel + 1);
    press(TableBox::c_firstCellChannel + 2);
    // rfind with start 0 can match only at the beginning of a line, so npos means the line is no
    // push. Custom events may still be recorded.
    for (const std::string& line : recorder.taken())
        EXPECT_EQ(line.rfind("push", 0), std::string::npos) << line;
}

TEST_F(TableBoxTest, APageColumnFlipsInsteadOfSelecting)
{
    makeTable(2, { "Lights,Lighting", "Back,__previous__" });
    command("^LDT-" + std::to_string(c_tableAddress) + ",2,4");
    makeBox<ListBox>(2, 1);
    realizePage();
    // With two rows, 2 is one past the last index and means that no row is selected.
    EXPECT_EQ(box->getSelected(), 2u) << "nothing selected by itself";
    press(TableBox::c_firstCellChannel);
    press(TableBox::c_firstCellChannel + 1);
    // A page name is passed on as it stands, while __previous__ becomes a flip with an empty name.
    EXPECT_EQ(pagePanel.taken(), (Texts { "flip Lighting push  0 15", "flip  push  0 15" }));
    EXPECT_EQ(box->getSelected(), 2u);
    for (const std::string& line : recorder.taken())
        EXPECT_EQ(line.rfind("1201", 0), std::string::npos) << line;
}

// The order of names that `sort -V` gives, computed by it.
Texts sortV(const Texts& names, const std::string& dir)
{
    // Returns an empty list when the pipe cannot be opened; the caller's size check then stops the
    // test before it compares orders.
    const std::string file = dir + "/names.txt";
    {
        std::ofstream out(file);
        for (const std::string& name : names)
            out << name << "\n";
    }
    Texts sorted;
    // LC_ALL=C fixes the byte order, so the result does not depend on the locale of the machine
    // running the test.
    if (FILE* pipe = ::popen(("LC_ALL=C sort -V " + file).c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string s(line);
            // fgets leaves the newline in the buffer. For a line holding nothing else,
            // find_last_not_of gives npos, and npos + 1 wraps to 0, which erases the whole string.
            s.erase(s.find_last_not_of('\n') + 1);
            sorted.push_back(s);
        }
        ::pclose(pipe);
    }
    return sorted;
}

TEST_F(TableBoxTest, NaturalOrderAgreesWithSortV)
{
    // The names cover the cases where natural and plain text order part: track9 before track10,
    // v1.9 before v1.10, and a first number that decides before a second, as in disc2track10
    // before disc10track1.
    const Texts names { "track10", "track9", "track1", "v1.10", "v1.9", "v1.2", "disc2track10", "disc10track1",
        "disc2track9", "item", "item2", "item12", "alpha", "beta7", "beta70", "beta8" };
    Texts rows;
    for (const std::string& name : names)
        rows.push_back(name);
    makeTable(1, rows);
    // One line per name, so column(0) shows the complete order without scrolling.
    makeBox<ListBox>(static_cast<uint32_t>(names.size()), 1, { { TableBox::SortColumnsToken, "1" } });
    realizePage();
    // The table did exist: the sort column from "to" stays.
    const Texts expected = sortV(names, sysroot.path("/tmp"));
    ASSERT_EQ(expected.size(), names.size());
    EXPECT_EQ(column(0), expected);
    // Value 3 asks for the reversed sort. The list is rebuilt by the ^LVU after it.
    view("^LVO", "3");
    view("^LVU");
    Texts reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(column(0), reversed);
}

TEST_F(TableBoxTest, AHundredThousandRowsSortAndScrollToTheLastRow)
{
    constexpr int c_rows = 100000;
    Texts rows;
    // 7919 shares no factor with 100000, so the product modulo c_rows takes each value from 0 to
    // 99999 exactly once, in a scattered order: row 1 is item7919 and row 13 is item2947. The sort
    // therefore has real work, and no two rows are equal.
    for (int i = 0; i < c_rows; ++i)
        rows.push_back("item" + std::to_string(static_cast<int64_t>(i) * 7919 % c_rows));
    makeTable(1, rows);
    makeBox<ListBox>(4, 1, { { TableBox::SortColumnsToken, "1" } });
    realizePage();
    EXPECT_EQ(box->getDisplayList().size(), static_cast<std::size_t>(c_rows));
    EXPECT_EQ(column(0), (Texts { "item0", "item1", "item2", "item3" }));
    press(6); // to the end
    EXPECT_EQ(box->getDisplayIndex(), static_cast<uint32_t>(c_rows - 4));
    EXPECT_EQ(column(0), (Texts { "item99996", "item99997", "item99998", "item99999" }));
    press(1);
    EXPECT_EQ(column(0), (Texts { "item99995", "item99996", "item99997", "item99998" }));
    recorder.taken();
    press(16); // the selection to the last row, shown
    // The selection is a position in the sorted display list, not a table row: item99999 is last
    // here, though its table row is elsewhere.
    EXPECT_EQ(box->getSelected(), static_cast<uint32_t>(c_rows - 1));
    EXPECT_EQ(column(0), (Texts { "item99996", "item99997", "item99998", "item99999" }));
    const Texts events = recorder.taken();
    // The table has no channel column, so a change of selection gives just the two custom events
    // and no push lines.
    ASSERT_EQ(events.size(), 2u);
    // Joins the event id with the end of the line to skip the table id and row number. The last 6
    // characters are " item0"; in the next check the last 10 are " item99999".
    EXPECT_EQ(events[0].substr(0, 4) + events[0].substr(events[0].size() - 6), "1202 item0");
    EXPECT_EQ(events[1].substr(0, 4) + events[1].substr(events[1].size() - 10), "1201 item99999");
    EXPECT_EQ(feedback(3), 1);
    press(1);
    EXPECT_EQ(box->getSelected(), static_cast<uint32_t>(c_rows - 1)) << "a scroll keeps the selection";
    // The step up put item99998 on the fourth line. Feedback belongs to the cell's channel, so it
    // must go off when the selected row leaves the page.
    EXPECT_EQ(feedback(3), 0);
}

TEST_F(TableBoxTest, HeadersSortAndReverseAndFilterKeepsMatchingRows)
{
    makeTable(2, { "b,2", "a,10", "c,1" });
    makeBox<ListBox>(3, 2);
    realizePage();
    EXPECT_EQ(column(0, 2), (Texts { "b", "a", "c" })) << "no sort columns: table order";
    press(102); // second display column
    // Numbers compare by value; as plain text 10 would come before 2. A second press on the same
    // header turns the order round.
    EXPECT_EQ(column(1, 2), (Texts { "1", "2", "10" }));
    press(102);
    EXPECT_EQ(column(1, 2), (Texts { "10", "2", "1" }));
    view("^LVF", "0,1,a");
    view("^LVO", "4");
    view("^LVU");
    // One row matches. The two lines below must be emptied, or they would go on showing rows of
    // the former list.
    EXPECT_EQ(column(0, 2), (Texts { "a", "", "" }));
}

TEST_F(TableBoxTest, ATableMadeAfterRealizeShowsUnsortedRows)
{
    makeBox<ListBox>(3, 1, { { TableBox::SortColumnsToken, "1" } });
    realizePage();
    // The sort column token is dropped at realize because there is no table yet to sort. The later
    // ^LVU therefore shows table order until ^LVS names the column again.
    EXPECT_TRUE(box->sortColumns().empty());
    makeTable(1, { "c", "a", "b" });
    view("^LVU");
    EXPECT_EQ(column(0), (Texts { "c", "a", "b" }));
    view("^LVS", "1");
    view("^LVU");
    EXPECT_EQ(column(0), (Texts { "a", "b", "c" }));
}

TEST_F(TableBoxTest, ReorderMovesTheRowShownInASortedList)
{
    makeTable(1, { "d", "b", "a", "c" });
    makeBox<ListBox>(4, 1, { { TableBox::SortColumnsToken, "1" } });
    realizePage();
    EXPECT_EQ(column(0), (Texts { "a", "b", "c", "d" }));
    press(TableBox::c_firstCellChannel + 1); // b
    view("^LRO", "1");
    // Direction 3 is down. With reorder mode on it moves the selected row itself, so b changes
    // places with c, its neighbour in the sorted view, rather than handing the selection to c.
    NavigationEvent down(Event::Navigation, 3);
    box->handleNavigation(&down);
    EXPECT_EQ(column(0), (Texts { "a", "c", "b", "d" }));
    EXPECT_EQ(box->getSelected(), 2u) << "the selection follows its row";
    // Held while the entry is in use, since the table belongs to the manager. It is released at
    // the end of the test body, before TearDown deletes the table.
    KvMutexLocker lock(TableManager::getInstance()->entryMutex());
    TableEntry* table = TableManager::getInstance()->getTable(c_tablePort, c_tableAddress);
    ASSERT_NE(table, nullptr);
    uint32_t b = 0;
    uint32_t c = 0;
    ASSERT_TRUE(table->findKey(GfWideString(L"b"), &b));
    ASSERT_TRUE(table->findKey(GfWideString(L"c"), &c));
    // The table began as d, b, a, c, with b at row 1 and c at row 3. Comparing the two positions
    // shows that the move reached the stored rows and not just the display.
    EXPECT_LT(c, b) << "b moved past c in the table";
}

TEST(ScrollEventCopy, KeepsTypeAndDirection)
{
    auto held = std::make_unique<ScrollEvent>(Event::ScrollStart, ScrollEvent::Down);
    ScrollEvent copy(*held);
    // The original is gone before the copy is read, so a copy that still pointed into it would not
    // pass unnoticed under a memory checker.
    held.reset();
    EXPECT_EQ(copy.getType(), Event::ScrollStart);
    EXPECT_EQ(copy.getDirection(), ScrollEvent::Down);
    // Starts with the opposite type and direction, so the assignment has to carry over both.
    ScrollEvent other(Event::ScrollStop, ScrollEvent::Up);
    other = copy;
    EXPECT_EQ(other.getType(), Event::ScrollStart);
    EXPECT_EQ(other.getDirection(), ScrollEvent::Down);
}

// Only ScrollStart moves the list; the matching ScrollStop adds no second step.
TEST_F(TableBoxTest, ScrollEventsMoveByOneStep)
{
    makeTable(1, numbered(10));
    makeBox<ListBox>(4, 1);
    realizePage();
    ScrollEvent down(Event::ScrollStart, ScrollEvent::Down);
    ScrollEvent stop(Event::ScrollStop, ScrollEvent::Down);
    box->handleScroll(&down);
    box->handleScroll(&stop);
    EXPECT_EQ(box->getDisplayIndex(), 1u);
    ScrollEvent up(Event::ScrollStart, ScrollEvent::Up);
    box->handleScroll(&up);
    EXPECT_EQ(box->getDisplayIndex(), 0u);
}

TEST_F(TableBoxTest, HeldControlRepeatsAt750Then250Then125Milliseconds)
{
    // Enough rows that the end cannot cut the run short: the steps expected below add up to 17,
    // and the last start is 396.
    makeTable(1, numbered(400));
    makeBox<ListBox>(4, 1);
    realizePage();
    std::vector<std::pair<uint64_t, uint32_t>> steps;
    uint32_t last = 0;
    // Notes the clock and the distance whenever the index has changed, so a timer firing that
    // moves nothing leaves no entry.
    auto note = [&] {
        const uint32_t now = box->getDisplayIndex();
        if (now != last)
            steps.emplace_back(g_now.load(), now - last);
        last = now;
    };
    // The press itself makes the first step at time 0, before any timer runs. The control stays
    // held until the release is sent by hand further down.
    press(2, false);
    note();
    advance(3000, note);
    ChannelDispatcher::getInstance()->sendChannel(c_listPort, 2, 0, nullptr);
    const uint32_t stopped = box->getDisplayIndex();
    advance(1000, note);
    EXPECT_EQ(box->getDisplayIndex(), stopped) << "the release stops the repeat";
    std::vector<std::pair<uint64_t, uint32_t>> expected { { 0, 1 }, { 750, 1 }, { 1000, 1 }, { 1250, 1 }, { 1500, 1 },
        { 1750, 1 }, { 2000, 1 } };
    // After 2000 ms the steps come every 125 ms. The first six, 2125 to 2750, move by one; from
    // 2000 + 125 x 7 = 2875 on, each moves by two.
    for (uint64_t t = 2125; t <= 3000; t += 125)
        expected.emplace_back(t, t >= 2000 + 125 * 7 ? 2 : 1);
    EXPECT_EQ(steps, expected);
}

TEST_F(TableBoxTest, NavigationMovesTheSelectionAndActivates)
{
    makeTable(1, numbered(6));
    makeBox<ListBox>(3, 1);
    realizePage();
    recorder.taken();
    NavigationEvent down(Event::Navigation, 3);
    for (int i = 0; i < 3; ++i)
        box->handleNavigation(&down);
    EXPECT_EQ(box->getSelected(), 3u);
    EXPECT_EQ(box->getDisplayIndex(), 3u) << "the page follows the selection";
    recorder.taken();
    // Direction 0 activates the selected item. It sends a single 1205 event, with no deselect and
    // select pair, because the selection does not change.
    NavigationEvent select(Event::Navigation, 0);
    box->handleNavigation(&select);
    const Texts events = recorder.taken();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].substr(0, 5), "1205 ");
}

TEST_F(TableBoxTest, GridScrollsByWholeRows)
{
    makeTable(1, numbered(14, "i"));
    makeBox<GridBox>(3, 4, { { TableBox::ColumnMapToken, "1" } });
    realizePage();
    // Fourteen items in four columns fill four grid rows, and three are visible. One hidden row of
    // four items gives a maximum of 4.
    EXPECT_EQ(box->getDisplayMax(), 4u);
    press(2);
    Texts shown;
    for (uint32_t n = 0; n < 12; ++n)
        shown.push_back(text(n));
    // One step moves by four items. Items 4 to 13 fill ten of the twelve cells, and the two left
    // over are cleared.
    EXPECT_EQ(shown, (Texts { "i4", "i5", "i6", "i7", "i8", "i9", "i10", "i11", "i12", "i13", "", "" }));
}

TEST_F(TableBoxTest, GridNavigationMovesInTwoDimensions)
{
    makeTable(1, numbered(14, "i"));
    makeBox<GridBox>(3, 4, { { TableBox::ColumnMapToken, "1" } });
    realizePage();
    // Sends one direction and returns the selection after it. The calls build on each other, so
    // their order matters: 0, 1, 5, 9, 13, then 12 and 8.
    auto go = [&](uint32_t direction) {
        NavigationEvent event(Event::Navigation, direction);
        box->handleNavigation(&event);
        return box->getSelected();
    };
    EXPECT_EQ(go(2), 1u) << "right";
    EXPECT_EQ(go(3), 5u) << "down by a grid row";
    EXPECT_EQ(go(3), 9u);
    EXPECT_EQ(go(3), 13u);
    EXPECT_EQ(box->getDisplayIndex(), 4u) << "the last rows scrolled into view";
    // One row further down would be 13 + 4 = 17, past the last item, so the selection stays where
    // it is.
    EXPECT_EQ(go(3), 13u) << "the last grid row passes the focus on";
    EXPECT_EQ(go(1), 12u) << "left";
    EXPECT_EQ(go(1), 12u) << "the first grid column passes the focus on";
    EXPECT_EQ(go(4), 8u) << "up by a grid row";
}

TEST_F(TableBoxTest, ASparseListShiftsThroughItsOffsets)
{
    makeTable(1, { "a", "b" });
    makeBox<ListBox>(4, 1, { { TableBox::SparseSize, "3" } });
    realizePage();
    // Two rows on four lines leave 4 - 2 = 2 blank lines, and the list starts with both above the
    // rows. Scrolling down moves the blanks below one by one.
    EXPECT_EQ(column(0), (Texts { "", "", "a", "b" })) << "blank lines above a short list";
    press(2);
    EXPECT_EQ(column(0), (Texts { "", "a", "b", "" }));
    press(4);
    EXPECT_EQ(column(0), (Texts { "a", "b", "", "" }));
    // Channel 3 takes back both lines at once, where channel 2 moved by one.
    press(3);
    EXPECT_EQ(column(0), (Texts { "", "", "a", "b" }));
}

TEST_F(TableBoxTest, GridIndexStaysAMultipleOfTheColumns)
{
    makeTable(1, numbered(30, "i"));
    makeBox<GridBox>(3, 4, { { TableBox::ColumnMapToken, "1" } });
    realizePage();
    EXPECT_EQ(box->getDisplayMax(), 20u);
    view("^LVP", "5");
    // The grid box takes 5 as index 5, whereas the list box in ListViewCommand turns position 7
    // into index 6.
    EXPECT_EQ(box->getSelected(), 5u);
    // Level 191 asks for index 20 x 64 / 255 = 5.
    nVariant value;
    value.setUByte(191);
    LevelDispatcher::getInstance()->sendLevel(c_listPort, 1, &value, nullptr);
    // Index 5 is not a multiple of the four columns and goes down to 4. Otherwise the first cell
    // would show an item from the middle of a grid row, and every item would change its column.
    EXPECT_EQ(box->getDisplayIndex(), 4u);
}

// One column map case: the token and text given to the box, and the map expected from it. The name
// becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct TokenRow {
    const char* name;
    int token;
    std::string text;
    std::vector<uint32_t> map;
};

class ListBoxColumnMap : public TableBoxTest, public ::testing::WithParamInterface<TokenRow> { };

TEST_P(ListBoxColumnMap, AtRealize)
{
    makeBox<ListBox>(1, 3, { { GetParam().token, GetParam().text } });
    realizePage();
    EXPECT_EQ(static_cast<ListBox&>(*box).getColumnMap(), GetParam().map);
}

// Token columns count from 1 and map entries from 0, so "2,1,3" becomes 1, 0, 2. A list shorter
// than the box's three columns is replaced as a whole by 0, 1, 2. Columns 0 and 60 both end as
// entry 50, and spaces separate as well as commas.
INSTANTIATE_TEST_SUITE_P(Tokens, ListBoxColumnMap,
    ::testing::Values(TokenRow { "ShortListIsReplaced", TableBox::ColumnMapToken, "2,1", { 0, 1, 2 } },
        TokenRow { "FullListStays", TableBox::ColumnMapToken, "2,1,3", { 1, 0, 2 } },
        TokenRow { "SixtyBecomesFifty", TableBox::ColumnMapToken, "60,1,2", { 50, 0, 1 } },
        TokenRow { "ZeroBecomesFifty", TableBox::ColumnMapToken, "0 1 2", { 50, 0, 1 } }),
    [](const auto& info) { return std::string(info.param.name); });

// One list-view command to a list box of table rows "row0" to "row9" (a
// second column "v<9 - n>") on four lines, through the parser: the selection
// and the first line's cells after it.
struct ViewRow {
    const char* name;
    std::vector<std::pair<std::string, std::string>> commands;
    // Counted from 0 in the display list, while the command parameters count from 1.
    uint32_t selected;
    Texts firstLine;
    bool reorder = false;
};

class ListViewCommand : public TableBoxTest, public ::testing::WithParamInterface<ViewRow> { };

TEST_P(ListViewCommand, Applies)
{
    Texts rows;
    // The second column runs against the first, row0 with v9 down to row9 with v0, so sorting by
    // it visibly reverses the table.
    for (int i = 0; i < 10; ++i)
        rows.push_back("row" + std::to_string(i) + ",v" + std::to_string(9 - i));
    makeTable(2, rows);
    // A second table with a single column, for the case that switches tables; its missing second
    // column must show as an empty cell.
    command("^LDN-" + std::to_string(c_tablePort) + ",22,1,Other");
    command("^LDA-22,0,other");
    makeBox<ListBox>(4, 2);
    realizePage();
    for (const auto& [code, parameters] : GetParam().commands)
        view(code, parameters);
    EXPECT_EQ(box->getSelected(), GetParam().selected);
    // The first lines follow whole pages of four. Index 6 gives 6 / 4 x 4 = 4, so row4 is on top;
    // index 9 would give 8, but the last start is 10 - 4 = 6, so row6 is.
    EXPECT_EQ((Texts { text(0), text(1) }), GetParam().firstLine);
    EXPECT_EQ(box->isReorderMode(), GetParam().reorder);
}

// Cases end in ^LVU where a column map, sort, filter or table must be rebuilt; moves and
// selections act at once. Order value 1 sorts, 3 sorts in reverse and 4 filters. The filter text 7
// finds v7, so it need not stand at the start of the cell. For ^LRO, 1 and 0 switch the mode and 5
// leaves it as it was.
INSTANTIATE_TEST_SUITE_P(Commands, ListViewCommand,
    ::testing::Values(ViewRow { "PositionSelectsAndShowsTheItem", { { "^LVP", "7" } }, 6, { "row4", "v5" } },
        ViewRow { "PositionZeroIsTheFirst", { { "^LVP", "0" } }, 0, { "row0", "v9" } },
        ViewRow { "MoveBySignedOffset", { { "^LVM", "3" }, { "^LVM", "-1" } }, 2, { "row0", "v9" } },
        ViewRow { "MovePastTheEndStopsAtTheLast", { { "^LVM", "40" } }, 9, { "row6", "v3" } },
        ViewRow { "SelectTableRow", { { "^LVT", "5" } }, 4, { "row4", "v5" } },
        ViewRow { "ColumnsSwapped", { { "^LVC", "2,1" }, { "^LVU", "" } }, 0, { "v9", "row0" } },
        ViewRow {
            "SortBySecondColumnReversed", { { "^LVS", "2" }, { "^LVO", "3" }, { "^LVU", "" } }, 0, { "row0", "v9" } },
        ViewRow { "SortBySecondColumn", { { "^LVS", "2" }, { "^LVO", "1" }, { "^LVU", "" } }, 0, { "row9", "v0" } },
        ViewRow { "OtherTable", { { "^LVL", "1,22" }, { "^LVU", "" } }, 0, { "other", "" } },
        ViewRow {
            "FilterOnTheSecondColumn", { { "^LVF", "0,2,7" }, { "^LVO", "4" }, { "^LVU", "" } }, 0, { "row2", "v7" } },
        ViewRow { "ReorderOn", { { "^LRO", "1" } }, 0, { "row0", "v9" }, true },
        ViewRow { "ReorderKeepsOnOtherValues", { { "^LRO", "1" }, { "^LRO", "5" } }, 0, { "row0", "v9" }, true },
        ViewRow { "ReorderOff", { { "^LRO", "1" }, { "^LRO", "0" } }, 0, { "row0", "v9" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableBoxTest, UpdateFindsTheSelectedRowAgainAfterASort)
{
    makeTable(1, { "c", "a", "b" });
    makeBox<ListBox>(3, 1);
    realizePage();
    press(TableBox::c_firstCellChannel + 2); // b
    view("^LVS", "1");
    view("^LVO", "1");
    view("^LVU");
    EXPECT_EQ(column(0), (Texts { "a", "b", "c" }));
    // The selection is kept by row, not by position: b was at index 2 before the sort. Keeping the
    // 2 would have moved the selection to c without an event.
    EXPECT_EQ(box->getSelected(), 1u) << "b, where the sort put it";
    EXPECT_EQ(feedback(1), 1);
}

TEST_F(TableBoxTest, TooFewCellButtonsLeaveTheBoxInert)
{
    makeTable(1, numbered(5));
    makeBox<ListBox>(3, 1);
    // The page file ended before the third cell.
    auto& buttons = const_cast<std::vector<Model*>&>(page->getButtons());
    // Removes only the page's pointer; the button itself still belongs to cells, so column(0) can
    // read all three. This must come before realizePage, so that the box is realized with a cell
    // short.
    buttons.pop_back();
    realizePage();
    for (uint32_t code : { 2u, 4u, 12u, 1000u, 101u })
        press(code);
    view("^LVU");
    EXPECT_EQ(column(0), (Texts { "", "", "" }));
    EXPECT_EQ(box->getDisplayIndex(), 0u);
}

TEST_F(TableBoxTest, FilterColumnTokenZeroIsColumnFifty)
{
    makeBox<ListBox>(1, 1, { { TableBox::FilterColumn, "0" } });
    // Read without a realize, so the replacement does not depend on one.
    EXPECT_EQ(box->getFilterColumn(), 50u);
}

TEST_F(TableBoxTest, JumpSelectsTheFirstRowStartingWithTheLetter)
{
    makeTable(1, { "apple", "Banana", "berry" });
    makeBox<ListBox>(3, 1);
    realizePage();
    // Looks in column 1 for a first letter of b regardless of case, so Banana at index 1 wins over
    // berry at 2.
    view("^LVH", "1,b");
    EXPECT_EQ(box->getSelected(), 1u);
}

// ^LVT names a table row; a row numbered at or past the display list's length
// is not selected, also when a filtered list shows it.
TEST_F(TableBoxTest, SelectingATableRowTakesOnlyRowsBelowTheListsLength)
{
    makeTable(1, { "b0", "a1", "b2", "b3", "a4" });
    makeBox<ListBox>(4, 1);
    realizePage();
    view("^LVF", "0,1,b");
    view("^LVO", "4");
    view("^LVU");
    // The display list now holds table rows 0, 2 and 3, so its length is 3, and position and table
    // row no longer agree.
    ASSERT_EQ(column(0), (Texts { "b0", "b2", "b3", "" }));
    view("^LVT", "3"); // table row 2, shown second
    EXPECT_EQ(box->getSelected(), 1u);
    view("^LVT", "4"); // table row 3, shown third, but not below the length 3
    EXPECT_EQ(box->getSelected(), 1u);
}

TEST_F(TableBoxTest, DeletedTableClearsTheCellsAndANewOneComesBack)
{
    makeTable(1, { "one", "two" });
    makeBox<ListBox>(2, 1);
    realizePage();
    EXPECT_EQ(column(0), (Texts { "one", "two" }));
    command("^LDD-" + std::to_string(c_tableAddress));
    view("^LVU");
    EXPECT_EQ(column(0), (Texts { "", "" }));
    EXPECT_FALSE(box->isTableGood());
    // The box keeps the port and address of its table, so a new table made there is found by the
    // next ^LVU without another realize.
    makeTable(1, { "three" });
    view("^LVU");
    EXPECT_EQ(column(0), (Texts { "three", "" }));
}

} // namespace
