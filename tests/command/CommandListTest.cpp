// List-data command texts through the parser into a table manager of the
// test's own: the tables, rows and cells they leave.
#include "command/CommandList.h"
#include "CommandLogLines.h"
#include "command/CommandParser.h"
#include "resources/TableEntry.h"
#include "resources/TableManager.h"
#include "support/CommandRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends list command texts through a CommandParser whose list group writes to a TableManager owned
// by the test, then reads back the tables, rows and cells. The fixture's run() issues a command
// and rows() turns a table into strings that compare easily; wide cell text is narrowed for that,
// with "?" for what is not ASCII. Refused codes are checked through the parser's log. The
// manager's entry mutex is held for as long as a table pointer is in use.
std::string narrow(const GfWideString& text)
{
    std::string out;
    for (wchar_t c : text)
        out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

class ListCommands : public ::testing::Test {
protected:
    // The handler is given a bare pointer to the fixture's tables, so they must outlive the
    // parser.
    ListCommands() { parser.setGroup(CommandParser::ListGroup, std::make_unique<CommandList>(&tables)); }

    // Commands arrive on port 5, unlike the port 1 in the first test's text, so the two can be
    // told apart.
    void run(const std::string& text) { parser.Command(5, text.data(), static_cast<uint16_t>(text.size())); }
    // Every row of table (1, 10), its cells joined by "|".
    std::vector<std::string> rows(std::uint32_t port = 1, std::uint32_t address = 10)
    {
        std::vector<std::string> out;
        KvMutexLocker lock(tables.entryMutex());
        TableEntry* table = tables.getTable(port, address);
        // Keeps a missing table distinct from one without rows, which gives an empty list.
        if (!table)
            return { "no table" };
        for (std::uint32_t r = 0; r < table->rowCount(); ++r) {
            std::string line;
            for (std::uint32_t c = 0; c < table->columnCount(); ++c)
                line += (c ? "|" : "") + narrow(table->getCell(r, c));
            out.push_back(line);
        }
        return out;
    }

    // The parser is declared last and so destroyed first, before the recorder and tables it points
    // to.
    cmdtest::Recorder recorder;
    TableManager tables;
    CommandParser parser { &recorder, false };
};

TEST_F(ListCommands, NewTableTakesThePortOfTheCommandText)
{
    run("^LDN-1,10,3,Tracks");
    KvMutexLocker lock(tables.entryMutex());
    TableEntry* table = tables.getTable(1, 10);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columnCount(), 3u);
    EXPECT_EQ(narrow(table->name()), "Tracks");
    EXPECT_EQ(tables.getTable(5, 10), nullptr) << "not the port the command came on";
}

TEST_F(ListCommands, RowsAndCellsOfAScriptedSession)
{
    cmdtest::LogLines log;
    run("^LDN-5,10,3,Tracks");
    run("^LDA-10,0,Song A,Artist,3:45");
    // Quotes keep the comma inside the cell, and the missing third cell is left empty.
    run("^LDA-10,0,\"A, B\",x");
    // With 1 in the second field, a cell of hex digits is read four at a time as characters: 0041
    // 0042 gives "AB".
    run("^LDA-10,1,00410042,x");
    // Only the row holding "Song A" changes, its third cell going from 3:45 to 4:00; the
    // lower-case code works as well.
    run("^ldl-10,3,0,Song A,4:00");
    EXPECT_EQ(rows(5), (std::vector<std::string> { "Song A|Artist|4:00", "A, B|x|", "AB|x|" }));
    EXPECT_NE(log.text().find("CommandList::sendListCommand Done"), std::string::npos);
    // No quotes are needed here: the rest of the text, comma included, is the value to match.
    run("^LDR-10,0,A, B");
    EXPECT_EQ(rows(5), (std::vector<std::string> { "Song A|Artist|4:00", "AB|x|" }));
    // Clearing removes the rows but keeps the table; only the delete that follows makes it vanish.
    run("^LDC-10");
    EXPECT_TRUE(rows(5).empty());
    run("^LDD-10");
    EXPECT_EQ(rows(5), std::vector<std::string> { "no table" });
}

TEST_F(ListCommands, ColumnTypesNeedAtLeastOneType)
{
    run("^LDN-5,10,3,Tracks");
    run("^LDT-10,2");
    {
        // The inner block gives the lock back before the next run() changes the table.
        KvMutexLocker lock(tables.entryMutex());
        EXPECT_EQ(tables.getTable(5, 10)->getColumnType(1), 0u);
    }
    // The column counts from one in the text, so the types 1 and 5 land at indexes 1 and 2 and
    // index 0 keeps its 0.
    run("^LDT-10,2,1,5");
    KvMutexLocker lock(tables.entryMutex());
    TableEntry* table = tables.getTable(5, 10);
    EXPECT_EQ(table->getColumnType(0), 0u);
    EXPECT_EQ(table->getColumnType(1), 1u);
    EXPECT_EQ(table->getColumnType(2), 5u);
    EXPECT_EQ(table->firstColumnOfType5(), 2u);
}

struct Refused {
    const char* name;
    std::string text;
};

class ListCommandRefusal : public ::testing::TestWithParam<Refused> { };

TEST_P(ListCommandRefusal, EndsInCommandNotFound)
{
    cmdtest::LogLines log;
    cmdtest::Recorder recorder;
    TableManager tables;
    CommandParser parser(&recorder, false);
    parser.setGroup(CommandParser::ListGroup, std::make_unique<CommandList>(&tables));
    parser.Command(1, GetParam().text.data(), static_cast<uint16_t>(GetParam().text.size()));
    // The log holds the whole text in brackets, which ties the message to this command.
    EXPECT_NE(log.text().find("CommandParser::Command not found [" + GetParam().text + "]"), std::string::npos)
        << log.text();
    EXPECT_EQ(tables.tableCount(), 0u);
}

// U and @ are the neighbours of T and A, so both ends of the accepted letter range are tested,
// besides unused letters within it.
INSTANTIATE_TEST_SUITE_P(Codes, ListCommandRefusal,
    ::testing::Values(Refused { "UnusedLetterB", "^LDB-10" }, Refused { "UnusedLetterS", "^LDS-10" },
        Refused { "NoDash", "^LDN1,10,3,T" }, Refused { "PastT", "^LDU-1,10,3,T" },
        Refused { "BeforeA", "^LD@-1,10,3,T" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
