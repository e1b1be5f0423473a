// The memory of all data tables together: one bound however many tables
// there are, refusals past it logged as two lines at the default level (the
// first, and their count once something fits again), and room given back
// when rows go.
#include "resources/ListCommandData.h"
#include "resources/TableManager.h"
#include "support/LineCollector.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::uint32_t c_Columns = TableEntry::c_MaxColumns;

std::unique_ptr<TableRow> wideRow(std::uint32_t key)
{
    auto row = std::make_unique<TableRow>(c_Columns);
    row->setCell(0, TableRow::fromBytes(("row" + std::to_string(key)).c_str()));
    return row;
}

class TableMemory : public ::testing::Test {
protected:
    void SetUp() override { manager->clear(); }
    void TearDown() override { manager->clear(); }

    TableEntry* makeTable(std::uint32_t address)
    {
        ListCommandData command;
        command.id = ListCommandId::NewTable;
        command.firstNumber = c_Columns;
        manager->handleListCommand(1, address, command);
        return manager->getTable(1, address);
    }
    // Adds wide rows until one is refused, or twice as many as the bound can
    // hold were taken (a table without the bound); the rows taken.
    std::uint32_t fill(TableEntry& table, std::uint32_t from = 0)
    {
        const std::uint32_t most = static_cast<std::uint32_t>(2 * TableManager::c_MemoryLimit / (c_Columns * 32));
        std::uint32_t key = from;
        while (key - from < most && table.addRow(wideRow(key)))
            ++key;
        return key - from;
    }

    TableManager* manager = TableManager::getInstance();
    LineCollector lines; // at the default level
};

TEST_F(TableMemory, AllTablesTogetherStayWithinTheBound)
{
    TableEntry* first = makeTable(1);
    TableEntry* second = makeTable(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::uint32_t taken = fill(*first);
    EXPECT_LT(taken, TableEntry::c_MaxRows) << "the memory bound, not the row cap";
    EXPECT_GT(taken, 5000u) << "a wide row costs about 8 kB: 64 MiB hold thousands";
    EXPECT_LE(manager->memoryInUse(), TableManager::c_MemoryLimit);
    EXPECT_FALSE(second->addRow(wideRow(0))) << "the bound is shared";
    // The room comes back when rows go.
    first->deleteRow(0);
    EXPECT_TRUE(second->addRow(wideRow(0)));
    first->clearRows();
    EXPECT_EQ(fill(*second, 1), taken - 1);

    // Empty tables take little, but they take it too.
    std::uint32_t address = 3;
    while (address < 0xFFFF && makeTable(address))
        ++address;
    EXPECT_LT(address, 0xFFFFu) << "new tables are refused once the bound is reached";
    EXPECT_EQ(lines.with("TableManager::handleListCommand Refused new tables").size(), 1u);
    EXPECT_LE(manager->memoryInUse(), TableManager::c_MemoryLimit);
}

TEST_F(TableMemory, AFloodOfRefusalsIsTwoLinesAtTheDefaultLevel)
{
    TableEntry* table = makeTable(1);
    ASSERT_NE(table, nullptr);
    fill(*table);
    for (std::uint32_t i = 0; i < 1000; ++i)
        EXPECT_FALSE(table->addRow(wideRow(1000000 + i)));
    EXPECT_FALSE(table->setCell(0, 1, GfWideString(1000, L'x'))) << "a cell may not grow past the bound";
    const auto refused = lines.with("TableEntry::addRow Refused for the table of port=1 address=1");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("ERROR"), std::string::npos) << refused[0];
    EXPECT_NE(refused[0].find("the tables hold their most memory"), std::string::npos) << refused[0];
    EXPECT_TRUE(lines.with("were refused").empty()) << "the run goes on";

    table->clearRows();
    const auto counted = lines.with("TableEntry 1002 rows or cells were refused for the table of port=1 address=1");
    EXPECT_EQ(counted.size(), 1u);
    EXPECT_TRUE(table->addRow(wideRow(0)));
    EXPECT_EQ(lines.with("were refused").size(), 1u) << "no run, no count";
}

TEST_F(TableMemory, ARowPastTheRowCapIsOneLineToo)
{
    TableEntry* table = makeTable(1);
    ASSERT_NE(table, nullptr);
    table->setColumnCount(1);
    for (std::uint32_t i = 0; i < TableEntry::c_MaxRows + 50; ++i) {
        auto row = std::make_unique<TableRow>(1);
        row->setCell(0, TableRow::fromBytes(std::to_string(i).c_str()));
        EXPECT_EQ(table->addRow(std::move(row)), i < TableEntry::c_MaxRows);
    }
    const auto refused = lines.with("TableEntry::addRow Refused");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("the table holds its most rows"), std::string::npos) << refused[0];
    table->deleteRow(0);
    auto row = std::make_unique<TableRow>(1);
    row->setCell(0, TableRow::fromBytes("new"));
    EXPECT_TRUE(table->addRow(std::move(row)));
    EXPECT_EQ(lines.with("TableEntry 50 rows or cells were refused").size(), 1u);
}

} // namespace
