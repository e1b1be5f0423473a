/*
 * Runs list data commands on port 3 and checks the table they leave behind. The fixture passes
 * each text to ListDataCommand::run, which works on the process-wide TableManager; the tests then
 * look the table up by port and address and read cells by key. Where a test calls
 * ListDataCommand::parse directly, it inspects the blocks produced for a text. Command columns
 * count from 1, while the table's own columns count from 0.
 */
#include "resources/ListDataCommand.h"
#include "resources/TableManager.h"

#include <gtest/gtest.h>

namespace {

GfWideString W(const char* text)
{
    return TableRow::fromBytes(text);
}

// Scripted sessions: command texts as the master sends them on port 3.
class ListDataCommandTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t c_Port = 3;

    // The manager outlives the test, and ^LDN keeps a table that already stands at its address, so
    // a leftover table 7 would change the next test.
    void TearDown() override { manager->clear(); }

    // A recognised text succeeds even when it changes nothing, such as ^LDN with address 0, so
    // effects have to be checked on the table. A failed assertion leaves only this helper, and the
    // calling test runs on.
    void send(std::initializer_list<const char*> commands)
    {
        for (const char* command : commands)
            ASSERT_TRUE(ListDataCommand::run(c_Port, command)) << command;
    }
    // Null when no table stands at the address; cell() uses the result unchecked, so it needs
    // table 7 to exist.
    TableEntry* table(std::uint32_t address = 7) { return manager->getTable(c_Port, address); }
    GfWideString cell(const char* key, std::uint32_t column) { return table()->getCellByKey(W(key), column); }

    TableManager* manager = TableManager::getInstance();
};

TEST_F(ListDataCommandTest, NewTableNeedsPortAndAddressAndKeepsTheFirst)
{
    send({ "^LDN-0,7,3,none", "^LDN-3,0,3,none" });
    EXPECT_EQ(manager->tableCount(), 0u);
    // The command letters may be lower case, and the name runs to the end of the text, comma
    // included. The second ^LDN leaves the 3 columns and the row as they were.
    send({ "^ldn-3,7,3,Rooms, upstairs", "^LDA-7,0,A,a2", "^LDN-3,7,5,other" });
    ASSERT_NE(table(), nullptr);
    EXPECT_EQ(table()->columnCount(), 3u);
    EXPECT_EQ(table()->rowCount(), 1u);
    EXPECT_EQ(manager->getTableByName(W("Rooms, upstairs")), table());
}

TEST_F(ListDataCommandTest, AddRowFillsReplacesAndDropsSurplus)
{
    // Three columns hold the key and two values, so b4 and b5 fall away.
    send({ "^LDN-3,7,3,t", "^LDA-7,0,key", "^LDA-7,0,B,b2,b3,b4,b5" });
    EXPECT_EQ(table()->rowCount(), 2u);
    EXPECT_TRUE(cell("key", 1).empty());
    EXPECT_EQ(cell("B", 2), W("b3"));
    // A known key reuses its row and replaces it whole: column 2 held b3 and is empty afterwards.
    send({ "^LDA-7,0,B,new" });
    EXPECT_EQ(table()->rowCount(), 2u);
    EXPECT_EQ(table()->getKey(1), W("B"));
    EXPECT_EQ(cell("B", 1), W("new"));
    EXPECT_TRUE(cell("B", 2).empty());
}

TEST_F(ListDataCommandTest, HexTextFormAndQuotedFields)
{
    // The 1 after the address selects the hex form, four digits per character: 0041 0042 is AB. In
    // the plain form a | becomes a line break.
    send({ "^LDN-#3,#7,3,t", "^LDA-7,1,00410042,00630064", "^LDA-7,0,\"x,y\",a|b" });
    EXPECT_EQ(cell("AB", 1), W("cd"));
    EXPECT_EQ(cell("x,y", 1), W("a\nb"));
}

// What stands between a closing quote and the comma is no part of the field.
TEST_F(ListDataCommandTest, QuotedFieldDropsWhatFollowsItsClosingQuote)
{
    send({ "^LDN-3,7,3,t", "^LDA-7,0, \"x,y\" tail,a,\"b\"c", "^LDL-7,3,0,\"x,y\"!,\"v\" w" });
    ASSERT_EQ(table()->rowCount(), 1u);
    EXPECT_EQ(table()->getKey(0), W("x,y"));
    EXPECT_EQ(cell("x,y", 1), W("a"));
    EXPECT_EQ(cell("x,y", 2), W("v"));
}

TEST_F(ListDataCommandTest, EmptyKeyRowCannotBeAddressed)
{
    // The empty key still adds a row, but ^LDL and ^LDR find nothing under it, so the row
    // survives.
    send({ "^LDN-3,7,2,t", "^LDA-7,0,,v", "^LDL-7,2,0,,w", "^LDR-7,0," });
    // Even the command's own values find the row only by its key.
    ASSERT_EQ(table()->rowCount(), 1u);
    EXPECT_TRUE(table()->getCell(0, 1).empty());
}

TEST_F(ListDataCommandTest, SetCellReKeysAndIgnoresBadColumns)
{
    // Columns 0 and 9 lie outside the three, and Q is no key, so a2 stays.
    send({ "^LDN-3,7,3,t", "^LDA-7,0,A,a2", "^LDL-7,0,0,A,zero", "^LDL-7,9,0,A,far", "^LDL-7,2,0,Q,none" });
    EXPECT_EQ(cell("A", 1), W("a2"));
    // Column 1 is the key itself: writing Z there renames the row, and its value a2 moves along.
    send({ "^LDL-7,1,0,A,Z" });
    EXPECT_TRUE(cell("A", 1).empty());
    EXPECT_EQ(cell("Z", 1), W("a2"));
    // The value ends at a comma unless it is quoted.
    send({ "^LDL-7,2,0,Z,b,c", "^LDL-7,3,0,Z,\"d,e\"" });
    EXPECT_EQ(cell("Z", 1), W("b"));
    EXPECT_EQ(cell("Z", 2), W("d,e"));
}

TEST_F(ListDataCommandTest, DeleteRowTakesTheRestAsKey)
{
    // Unlike ^LDA, ^LDR does not split its key at commas, so a,b without quotes removes the row
    // that was added as "a,b".
    send({ "^LDN-3,7,2,t", "^LDA-7,0,\"a,b\",1", "^LDA-7,0,c,2", "^LDA-7,0,\"d,e\",3", "^LDR-7,0,a,b" });
    EXPECT_EQ(table()->rowCount(), 2u);
    // A key in quotes, as ^LDA takes it.
    send({ "^LDR-7,0, \"d,e\"" });
    EXPECT_EQ(table()->rowCount(), 1u);
    EXPECT_EQ(table()->getKey(0), W("c"));
}

TEST_F(ListDataCommandTest, ColumnTypesFromAFirstColumn)
{
    // Column 2 is index 1, so 5 and 3 go to indexes 1 and 2 and both 4s run past the last column.
    // A first column without types changes nothing.
    send({ "^LDN-3,7,3,t", "^LDT-7,2,5,3,4,4", "^LDT-7,1" });
    EXPECT_EQ(table()->getColumnType(0), 0u);
    EXPECT_EQ(table()->getColumnType(1), 5u);
    EXPECT_EQ(table()->getColumnType(2), 3u);
    send({ "^LDT-7,0,3" });
    EXPECT_EQ(table()->getColumnType(0), 0u);
}

TEST_F(ListDataCommandTest, ClearKeepsTheTableDeleteRemovesIt)
{
    send({ "^LDN-3,7,2,t", "^LDT-7,1,4", "^LDA-7,0,A", "^LDC-7" });
    ASSERT_NE(table(), nullptr);
    EXPECT_EQ(table()->rowCount(), 0u);
    EXPECT_EQ(table()->getColumnType(0), 4u);
    // Once the table is deleted, the later commands still succeed but do not bring it back.
    send({ "^LDD-7", "^LDA-7,0,A", "^LDC-7", "^LDD-7" });
    EXPECT_EQ(table(), nullptr);
    EXPECT_EQ(manager->getTableByName(W("t")), nullptr);
}

TEST_F(ListDataCommandTest, CapsRefuseHugeTables)
{
    send({ "^LDN-3,7,65535,huge" });
    EXPECT_EQ(table(), nullptr);
    std::string wide = "^LDN-3,7," + std::to_string(TableEntry::c_MaxColumns) + ",wide";
    send({ wide.c_str() });
    ASSERT_NE(table(), nullptr);
    // A value list far longer than any table reads no further than the widest.
    std::string values = "^LDA-7,0,K";
    for (int i = 0; i < 3000; ++i)
        values += ",v";
    std::vector<ListDataCommand::Block> blocks;
    // The 3001 fields, key included, are cut to c_MaxColumns blocks; the overlong key below is
    // likewise cut to c_MaxText, not refused.
    ASSERT_TRUE(ListDataCommand::parse(c_Port, values, blocks));
    EXPECT_EQ(blocks.size(), TableEntry::c_MaxColumns);
    std::string longKey = "^LDA-7,0," + std::string(5000, 'k');
    ASSERT_TRUE(ListDataCommand::parse(c_Port, longKey, blocks));
    EXPECT_EQ(blocks.back().data.firstText.size(), ListDataCommand::c_MaxText);
}

TEST_F(ListDataCommandTest, DeclinesOtherTexts)
{
    // A missing hyphen, an unknown letter and a text that ends too soon are declined without
    // leaving a block.
    std::vector<ListDataCommand::Block> blocks;
    EXPECT_FALSE(ListDataCommand::parse(c_Port, "^LDA7,0,A", blocks));
    EXPECT_FALSE(ListDataCommand::parse(c_Port, "^LDX-7", blocks));
    EXPECT_FALSE(ListDataCommand::parse(c_Port, "^LD", blocks));
    EXPECT_TRUE(blocks.empty());
}

} // namespace
