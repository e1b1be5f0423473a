/*
 * Checks a table of rows found by key, and the registry that holds such tables by port and
 * address. The first fixture starts each test with an empty three-column table; its helpers add
 * rows and ask for sorted or filtered positions, and the tests then look at row order, key lookup
 * and the change counter. The second fixture works on the one manager object that getInstance
 * returns, so its tests share that object and empty it when they end. The last test sets a reader
 * thread against a writing thread, each holding the entry mutex for a whole step.
 */
#include "resources/TableEntry.h"

#include "kv/KvHeld.h"
#include "resources/TableManager.h"
#include "support/CategoryLogLines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Cells and expected values both go through this conversion, so a comparison never mixes two ways
// of widening the text.
GfWideString W(const char* text)
{
    return TableRow::fromBytes(text);
}

// Cells are filled from column 0, the key column, onwards. Columns without a given text stay unset
// and read back as empty: makeRow(3, { "A" }) sets the key alone. The list must not be longer than
// the column count.
std::unique_ptr<TableRow> makeRow(std::uint32_t columns, std::initializer_list<const char*> cells)
{
    auto row = std::make_unique<TableRow>(columns);
    std::uint32_t column = 0;
    for (const char* cell : cells)
        row->setCell(column++, W(cell));
    return row;
}

class TableEntryTest : public ::testing::Test {
protected:
    void SetUp() override { table.setColumnCount(3); }

    // ASSERT_TRUE returns from this helper only, so a refused row skips the remaining keys while
    // the calling test goes on to its own checks.
    void addKeys(std::initializer_list<const char*> keys)
    {
        for (const char* key : keys)
            ASSERT_TRUE(table.addRow(makeRow(3, { key })));
    }

    // The result holds row positions in display order, not keys: 2, 1, 0 means that the table's
    // row 2 is shown first. The defaults sort by the key column and pass an empty filter, which
    // drops no row.
    std::vector<std::uint32_t> rows(unsigned flags, std::vector<std::uint32_t> sortColumns = { 0 },
        std::uint32_t filterColumn = 0, const char* filter = "")
    {
        std::vector<std::uint32_t> out;
        table.findRows(out, flags, sortColumns, filterColumn, W(filter));
        return out;
    }

    TableEntry table;
};

TEST_F(TableEntryTest, SameKeyReplacesInPlace)
{
    addKeys({ "A", "B" });
    // Read after the additions, so that the difference below measures the replacement alone.
    std::uint32_t before = table.changeCount();
    table.addRow(makeRow(3, { "A", "new" }));
    EXPECT_EQ(table.rowCount(), 2u);
    EXPECT_EQ(table.changeCount(), before + 1);
    // Position 0 shows that the new row took the place of the old A instead of going to the end.
    EXPECT_EQ(table.getCell(0, 1), W("new"));
}

TEST_F(TableEntryTest, EmptyKeyReplacesFirstEmptyRowAndIsNeverFound)
{
    table.addRow(makeRow(3, { "", "one" }));
    addKeys({ "A" });
    table.addRow(makeRow(3, { "", "two" }));
    EXPECT_EQ(table.rowCount(), 2u);
    EXPECT_EQ(table.getCell(0, 1), W("two"));
    std::uint32_t position = 0;
    EXPECT_FALSE(table.findKey(W(""), &position));
}

// With an unindexed row in front, the key count is also a real position: an
// absent key must still find nothing, and a key at that position must work.
TEST_F(TableEntryTest, AbsentKeyGivesNoOtherRowsCell)
{
    table.addRow(makeRow(3, { "", "first" }));
    table.addRow(makeRow(3, { "A", "second" }));
    // Two rows but one key: position 1 is both the key count and the row of A. A lookup answering
    // an absent key with the count would hand out the cell "second" for Z.
    ASSERT_EQ(table.keyCount(), 1u);
    EXPECT_TRUE(table.getCellByKey(W("Z"), 1).empty());
    EXPECT_EQ(table.getCellByKey(W("A"), 1), W("second"));
    table.setCellByKey(W("A"), 2, W("set"));
    EXPECT_EQ(table.getCell(1, 2), W("set"));
    table.setCellByKey(W("Z"), 2, W("lost"));
    EXPECT_TRUE(table.getCell(0, 2).empty());
}

TEST_F(TableEntryTest, SettingTheFirstCellReKeysTheRow)
{
    addKeys({ "A", "B" });
    EXPECT_TRUE(table.setCell(1, 0, W("C")));
    // No row has position 9, so a lookup that returned true without setting the position could not
    // pass for a right answer.
    std::uint32_t position = 9;
    EXPECT_FALSE(table.findKey(W("B"), &position));
    ASSERT_TRUE(table.findKey(W("C"), &position));
    EXPECT_EQ(position, 1u);
}

// Two rows share a key after a re-key onto an existing key; the index keeps
// the first row's entry and a new row with that key replaces the first row,
// as a scan of the rows would.
TEST_F(TableEntryTest, SharedKeyAfterReKeyReplacesFirstRow)
{
    addKeys({ "A", "B" });
    // Re-keying does not merge rows: row 1 becomes a second A, and the count is still 2 after the
    // next addition.
    table.setCell(1, 0, W("A"));
    std::uint32_t position = 9;
    ASSERT_TRUE(table.findKey(W("A"), &position));
    EXPECT_EQ(position, 0u);
    table.addRow(makeRow(3, { "A", "x" }));
    EXPECT_EQ(table.rowCount(), 2u);
    EXPECT_EQ(table.getCell(0, 1), W("x"));
    // Deleting the unindexed twin leaves the first row's key alone.
    table.deleteRow(1);
    ASSERT_TRUE(table.findKey(W("A"), &position));
    EXPECT_EQ(position, 0u);
}

// Once two rows share a key, each new row replaces the first row of its key in
// table order as the rows are appended, moved, deleted and re-keyed between
// the additions; an empty key is one key like the others.
TEST_F(TableEntryTest, AfterASharedKeyEachAddReplacesTheFirstRowOfItsKey)
{
    // Narrowing character by character is enough for the plain letters used here.
    auto ascii = [](const GfWideString& wide) {
        std::string text;
        for (auto c : wide)
            text += static_cast<char>(c);
        return text;
    };
    // Writes the table as key=cell pairs in row order, so one string shows order, keys and
    // replacements at once. An unset cell leaves nothing after the equals sign.
    auto column1 = [&] {
        std::string text;
        for (std::uint32_t i = 0; i < table.rowCount(); ++i)
            text += ascii(table.getKey(i)) + "=" + ascii(table.getCell(i, 1)) + " ";
        return text;
    };
    addKeys({ "A", "B", "C" });
    table.setCell(2, 0, W("A"));
    // B is not the shared key and still has to be replaced in place, at row 1. D is new and goes
    // to row 3, where the second D then replaces it.
    table.addRow(makeRow(3, { "B", "b" }));
    table.addRow(makeRow(3, { "D" }));
    table.addRow(makeRow(3, { "D", "d" }));
    EXPECT_EQ(column1(), "A= B=b A= D=d ");
    // Row 0 goes down three places to the end. The other A, now at row 1, becomes the first of its
    // key and takes the next addition.
    table.moveRow(0, 3);
    table.addRow(makeRow(3, { "A", "a" }));
    EXPECT_EQ(column1(), "B=b A=a D=d A= ");
    // Without B the rows are A, D, A. The row with e is appended as row 3, and the row with f
    // replaces it there.
    table.deleteRow(0);
    table.addRow(makeRow(3, { "", "e" }));
    table.addRow(makeRow(3, { "", "f" }));
    EXPECT_EQ(column1(), "A=a D=d A= =f ");
    // Row 0 becomes a D ahead of the older one, so g lands in row 0. The A at row 2 is now the
    // only one left and takes h.
    table.setCell(0, 0, W("D"));
    table.addRow(makeRow(3, { "D", "g" }));
    table.addRow(makeRow(3, { "A", "h" }));
    EXPECT_EQ(column1(), "D=g D=d A=h =f ");
}

TEST_F(TableEntryTest, DeleteRenumbersLaterKeys)
{
    addKeys({ "A", "B", "C", "D", "E" });
    // D moves from 3 to 2 and E from 4 to 3, while B, in front of the gap, keeps 1. The positions
    // held for the keys must follow, or a lookup would name the wrong row.
    table.deleteRow(2);
    std::uint32_t position = 9;
    EXPECT_FALSE(table.findKey(W("C"), &position));
    ASSERT_TRUE(table.findKey(W("D"), &position));
    EXPECT_EQ(position, 2u);
    ASSERT_TRUE(table.findKey(W("E"), &position));
    EXPECT_EQ(position, 3u);
    ASSERT_TRUE(table.findKey(W("B"), &position));
    EXPECT_EQ(position, 1u);
}

TEST_F(TableEntryTest, MoveFirstRowToTheEnd)
{
    addKeys({ "A", "B", "C" });
    // The second argument is a distance, not a target. The two rows that A passes each move up by
    // one, and their keys must be found at the new positions.
    EXPECT_TRUE(table.moveRow(0, 2));
    const char* order[] = { "B", "C", "A" };
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(table.getKey(i), W(order[i]));
        std::uint32_t position = 9;
        ASSERT_TRUE(table.findKey(W(order[i]), &position));
        EXPECT_EQ(position, i);
    }
    // A negative distance moves up: row 2 by -2 brings A back to the front.
    table.moveRow(2, -2);
    EXPECT_EQ(table.getKey(0), W("A"));
}

TEST_F(TableEntryTest, MoveBoundsAndCounter)
{
    addKeys({ "A", "B" });
    std::uint32_t count = table.changeCount();
    // A distance of 0 is refused and leaves the counter alone.
    EXPECT_FALSE(table.moveRow(0, 0));
    EXPECT_EQ(table.changeCount(), count);
    // Row 0 cannot go higher, so the order stays, yet the counter rises: a move cut short at the
    // edge still counts as a change.
    table.moveRow(0, -1);
    EXPECT_EQ(table.getKey(0), W("A"));
    EXPECT_EQ(table.changeCount(), count + 1);
    table.moveRow(0, 40); // beyond the end: the row goes last
    EXPECT_EQ(table.getKey(1), W("A"));
    // A row that does not exist is refused, unlike a distance that is too long, which is cut to
    // the last place.
    EXPECT_FALSE(table.moveRow(7, 1));
}

TEST_F(TableEntryTest, NaturalSortFoldsCaseAndReverses)
{
    addKeys({ "item10", "Item2", "item1" });
    EXPECT_EQ(rows(TableEntry::SortRows), (std::vector<std::uint32_t> { 2, 1, 0 }));
    EXPECT_EQ(rows(TableEntry::SortRows | TableEntry::ReverseRows), (std::vector<std::uint32_t> { 0, 1, 2 }));
    // Without a sort column there is nothing to compare, and the rows stay in table order.
    EXPECT_EQ(rows(TableEntry::SortRows, {}), (std::vector<std::uint32_t> { 0, 1, 2 }));
}

TEST_F(TableEntryTest, SortIsStableForEqualCells)
{
    table.addRow(makeRow(3, { "k1", "apple" }));
    table.addRow(makeRow(3, { "k2", "APPLE" }));
    table.addRow(makeRow(3, { "k3", "Banana" }));
    // apple and APPLE are equal once case is folded, so rows 0 and 1 keep their table order.
    EXPECT_EQ(rows(TableEntry::SortRows, { 1 }), (std::vector<std::uint32_t> { 0, 1, 2 }));
    // Column 9 does not exist. All rows then compare as equal and the order stays, instead of the
    // call failing.
    EXPECT_EQ(rows(TableEntry::SortRows, { 9 }), (std::vector<std::uint32_t> { 0, 1, 2 }));
}

// Later sort columns order the rows the earlier ones leave equal, also among
// the rows a filter kept, and rows equal in every column keep table order.
TEST_F(TableEntryTest, SortByTwoColumnsAfterAFilter)
{
    table.addRow(makeRow(3, { "k1", "b", "x2" }));
    table.addRow(makeRow(3, { "k2", "a", "x10" }));
    table.addRow(makeRow(3, { "z3", "a", "x1" }));
    table.addRow(makeRow(3, { "k4", "A", "x2" }));
    table.addRow(makeRow(3, { "k5", "a", "X2" }));
    // Rows 1 to 4 tie on a in column 1. Column 2 then orders them x1, x2, X2, x10, with row 3
    // before row 4 because those two tie again. Row 0 with b comes last.
    EXPECT_EQ(rows(TableEntry::SortRows, { 1, 2 }), (std::vector<std::uint32_t> { 2, 3, 4, 1, 0 }));
    EXPECT_EQ(rows(TableEntry::SortRows | TableEntry::FilterRows, { 1, 2 }, 0, "k"),
        (std::vector<std::uint32_t> { 3, 4, 1, 0 }));
    // Reversing turns the finished list around, ties included: by column 2 and then 1 the order is
    // 2, 3, 4, 0, 1, which becomes 1, 0, 4, 3, 2. The tied rows 3 and 4 therefore change places.
    EXPECT_EQ(
        rows(TableEntry::SortRows | TableEntry::ReverseRows, { 2, 1 }), (std::vector<std::uint32_t> { 1, 0, 4, 3, 2 }));
}

TEST_F(TableEntryTest, FilterKeepsContiguousCaseSensitiveRuns)
{
    table.addRow(makeRow(3, { "1", "xaby" }));
    table.addRow(makeRow(3, { "2", "aXb" }));
    // xaby holds ab as one run. aXb has both letters with another between them and is dropped.
    EXPECT_EQ(rows(TableEntry::FilterRows, {}, 1, "ab"), (std::vector<std::uint32_t> { 0 }));
    EXPECT_EQ(rows(TableEntry::FilterRows, {}, 1, ""), (std::vector<std::uint32_t> { 0, 1 }));
    // A filter on a column that does not exist keeps all rows instead of dropping them.
    EXPECT_EQ(rows(TableEntry::FilterRows, {}, 5, "ab"), (std::vector<std::uint32_t> { 0, 1 }));
}

TEST_F(TableEntryTest, ClearAndColumnCountDropEveryRow)
{
    addKeys({ "A" });
    // The keys have to go with the rows, or A would still be found at a position that has no row.
    table.clearRows();
    std::uint32_t position = 0;
    EXPECT_FALSE(table.findKey(W("A"), &position));
    addKeys({ "B" });
    // A new column count empties the table, so it has to be set before the rows are added.
    table.setColumnCount(2);
    EXPECT_EQ(table.rowCount(), 0u);
}

TEST_F(TableEntryTest, OutOfRangeCellsAreEmpty)
{
    addKeys({ "A" });
    EXPECT_TRUE(table.getCell(5, 0).empty());
    EXPECT_TRUE(table.getCell(0, 7).empty());
    // Column 3 is one past the last of three. The write is refused and the row does not grow.
    EXPECT_FALSE(table.setCell(0, 3, W("x")));
}

TEST_F(TableEntryTest, ColumnTypesRecordFirstColumns)
{
    table.setColumnType(2, 5);
    table.setColumnType(1, 5);
    EXPECT_EQ(table.firstColumnOfType5(), 2u); // recorded once, not moved
    // No column was given type 3. The answer is 3, one past the last column, since 0 would name a
    // real one.
    EXPECT_EQ(table.firstColumnOfType3(), 3u);
    EXPECT_EQ(table.getColumnType(1), 5u);
    EXPECT_EQ(table.getColumnType(8), 0u);
}

TEST_F(TableEntryTest, CapsRefuseHugeTables)
{
    EXPECT_FALSE(table.setColumnCount(TableEntry::c_MaxColumns + 1));
    EXPECT_EQ(table.columnCount(), 3u);
    // As an unsigned number -5 is 4294967291, far above the cap, so the one upper limit catches
    // negative counts too.
    EXPECT_FALSE(table.setColumnCount(static_cast<std::uint32_t>(-5))); // a negative count from a file
    TableEntry big;
    big.setColumnCount(1);
    // The keys all differ, because a repeated key would replace a row and the table would not fill
    // up.
    for (std::uint32_t i = 0; i < TableEntry::c_MaxRows; ++i)
        ASSERT_TRUE(big.addRow(makeRow(1, { std::to_string(i).c_str() })));
    EXPECT_FALSE(big.addRow(makeRow(1, { "one more" })));
    EXPECT_TRUE(big.addRow(makeRow(1, { "7" }))); // a replacement still works
    EXPECT_EQ(big.rowCount(), TableEntry::c_MaxRows);
}

TEST_F(TableEntryTest, UnicodeColumnsReadHexGroups)
{
    TableRow row(3);
    // One attribute, unicode with the value 1, makes setAttribute read the text as hexadecimal
    // groups. The calls with nullptr take the text as it is.
    XmlAttributes unicode;
    unicode.count = 1;
    std::strcpy(unicode.name, "unicode");
    std::strcpy(unicode.value, "1");
    CategoryLogLines log("xml");
    // Eight digits are two groups of four: 0041 and 0042, the characters A and B.
    row.setAttribute(TableRow::c_ColumnId, "00410042", &unicode);
    EXPECT_EQ(log.text(), "");
    // The skipped x also ends the group before it: 4 and 1 become two characters, not one of value
    // 0x41.
    row.setAttribute(TableRow::c_ColumnId, "4x1", &unicode); // a stray character is skipped
    EXPECT_TRUE(log.contains("TableRow::setAttribute unicode cell [4x1]: no hexadecimal digit at offset 1"))
        << log.text();
    row.setAttribute(TableRow::c_ColumnId, "plain", nullptr);
    // Each call has filled the next free column, so with three columns the fourth text finds no
    // place.
    row.setAttribute(TableRow::c_ColumnId, "dropped", nullptr);
    EXPECT_EQ(row.getCell(0), W("AB"));
    EXPECT_EQ(row.getCell(1), (GfWideString { 4, 1 }));
    EXPECT_EQ(row.getCell(2), W("plain"));
}

class TableManagerTest : public ::testing::Test {
protected:
    // The manager outlives the test, and a table left in it would hold its port and address
    // against the next test.
    void TearDown() override { manager->clear(); }

    std::unique_ptr<TableEntry> makeTable(std::int32_t port, std::int32_t address, const char* name)
    {
        auto entry = std::make_unique<TableEntry>();
        entry->setPort(port);
        entry->setAddress(address);
        entry->setName(W(name));
        entry->setColumnCount(2);
        return entry;
    }

    TableManager* manager = TableManager::getInstance();
};

TEST_F(TableManagerTest, RegistersByPortAndAddress)
{
    EXPECT_FALSE(manager->addTable(makeTable(0, 5, "zero")));
    EXPECT_FALSE(manager->addTable(makeTable(1, 0, "zero")));
    // Cut to 16 bits, 70000 would become port 4464, so the range has to be checked on the full
    // number.
    EXPECT_FALSE(manager->addTable(makeTable(70000, 1, "wide")));
    auto first = makeTable(1, 5, "one");
    first->addRow(makeRow(2, { "A" }));
    // Taken before the move, as the manager owns the table afterwards. The pointer is good for as
    // long as the table stays registered.
    TableEntry* kept = first.get();
    EXPECT_TRUE(manager->addTable(std::move(first)));
    // Port 1 with address 5 is taken. The newcomer is refused and must leave no trace: not its
    // name, and not an emptied first table.
    EXPECT_FALSE(manager->addTable(makeTable(1, 5, "two")));
    EXPECT_EQ(manager->getTable(1, 5), kept);
    EXPECT_EQ(kept->rowCount(), 1u);
    EXPECT_EQ(manager->getTableByName(W("one")), kept);
    EXPECT_EQ(manager->getTableByName(W("two")), nullptr);
    EXPECT_EQ(manager->getTable(0, 5), nullptr);
}

TEST_F(TableManagerTest, RemovedTableLeavesNoStaleName)
{
    manager->addTable(makeTable(1, 5, "one"));
    // Removal has to forget the name as well, or the name lookup would lead to a table that is
    // gone.
    manager->removeTable(manager->getTable(1, 5));
    EXPECT_EQ(manager->getTableByName(W("one")), nullptr);
    manager->addTable(makeTable(2, 6, "one"));
    EXPECT_EQ(manager->getTableByName(W("one")), manager->getTable(2, 6));
}

using EntryHeld = KvHeld<&TableManager::takeEntryMutex, &TableManager::releaseEntryMutex>;

// A box reads under the entry mutex while the command thread changes the
// table; each read must see a whole row (the key and its cell agree).
TEST_F(TableManagerTest, ReaderSeesWholeCommands)
{
    manager->addTable(makeTable(1, 5, "live"));
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };
    std::thread reader([&] {
        std::vector<std::uint32_t> out;
        while (!done) {
            // The lock covers the table lookup and the reading of its cells together, since the
            // pointer and the positions hold only until the writer's next step.
            EntryHeld held(*manager);
            if (TableEntry* table = manager->getTable(1, 5)) {
                table->findRows(out, TableEntry::SortRows, { 0 }, 0, GfWideString());
                for (std::uint32_t position : out) {
                    if (table->getCell(position, 1) != table->getKey(position))
                        ++torn;
                }
            }
        }
    });
    // Fifty keys in turn make most additions replacements. The deletions and moves in between
    // shift the positions under the reader.
    for (int i = 0; i < 2000; ++i) {
        EntryHeld held(*manager);
        TableEntry* table = manager->getTable(1, 5);
        std::string key = "k" + std::to_string(i % 50);
        // Key and cell get the same text, so any difference the reader sees means a half-changed
        // row.
        table->addRow(makeRow(2, { key.c_str(), key.c_str() }));
        if (i % 7 == 0)
            table->deleteRow(0);
        // Round 0 takes both branches: the only row is deleted, and moveRow then meets an empty
        // table.
        if (i % 11 == 0)
            table->moveRow(0, 1);
    }
    done = true;
    // torn is read after the join, when the reader can no longer add to it.
    reader.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
