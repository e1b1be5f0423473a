// A table of 100,000 rows read from its table file: every row is kept, the
// keys find their rows, and a natural-order sort reaches the last key.
#include "resources/TableManager.h"
#include "resources/XmlTableParser.h"
#include "xml/XmlMemorySource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint32_t c_rows = 100000;

// Row i holds the key "item" + key(i): every number below c_rows once, in an
// order that is not the sorted one.
std::uint32_t keyOf(std::uint32_t i)
{
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(i) * 7919u) % c_rows);
}

GfWideString W(const std::string& text)
{
    return TableRow::fromBytes(text.c_str());
}

std::string tableFile()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><tableList><tableEntry>"
                       "<name>Large</name><port>1</port><address>40</address><columnCount>2</columnCount>\n";
    for (std::uint32_t i = 0; i < c_rows; ++i)
        text += "<row><column>item" + std::to_string(keyOf(i)) + "</column><column>" + std::to_string(i)
            + "</column></row>\n";
    return text + "</tableEntry></tableList></root>\n";
}

TEST(LargeTable, AHundredThousandRowsLoadSortAndReachTheLastRow)
{
    TableManager* manager = TableManager::getInstance();
    manager->clear();
    const std::string document = tableFile();
    XmlMemorySource source(document);
    XmlTableParser parser;
    parser.setSource(&source);
    EXPECT_FALSE(parser.parseFile());
    TableEntry* table = manager->getTable(1, 40);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), c_rows);
    EXPECT_EQ(table->keyCount(), c_rows);
    EXPECT_EQ(table->getKey(c_rows - 1), W("item" + std::to_string(keyOf(c_rows - 1))));
    std::uint32_t position = 0;
    ASSERT_TRUE(table->findKey(W("item" + std::to_string(c_rows - 1)), &position));
    EXPECT_EQ(keyOf(position), c_rows - 1);

    std::vector<std::uint32_t> out;
    table->findRows(out, TableEntry::SortRows, { 0 }, 0, GfWideString());
    ASSERT_EQ(out.size(), c_rows);
    for (std::uint32_t i = 0; i < c_rows; ++i)
        ASSERT_EQ(keyOf(out[i]), i) << "at " << i;
    table->findRows(out, TableEntry::SortRows | TableEntry::ReverseRows, { 0 }, 0, GfWideString());
    EXPECT_EQ(table->getCell(out.front(), 0), W("item" + std::to_string(c_rows - 1)));
    EXPECT_EQ(table->getCell(out.back(), 0), W("item0"));
    manager->clear();
}

} // namespace
