// The two-letter code maps of page files.
#include "loader/PanelCodeMap.h"

#include <gtest/gtest.h>

namespace {

// A zero in either id means that table has no row for the tag's two letters: "cb" is only in the
// state table, so it expects 0 and 3.
struct CodeRow {
    const char* name;
    const char* tag;
    int buttonId;
    int stateId;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the row's name instead of
// the struct's bytes.
void PrintTo(const CodeRow& row, std::ostream* out)
{
    *out << row.name;
}

class PanelCodes : public ::testing::TestWithParam<CodeRow> { };

TEST_P(PanelCodes, FirstTwoLowerCaseLettersDecide)
{
    // Static, so the two maps are built once and serve all rows.
    static const PanelCodeMap buttons(PanelCodeMap::c_ButtonCodeTable);
    static const PanelCodeMap states(PanelCodeMap::c_StateCodeTable);
    EXPECT_EQ(buttons.lookup(GetParam().tag), GetParam().buttonId);
    EXPECT_EQ(states.lookup(GetParam().tag), GetParam().stateId);
}

// Only the first two letters count: "stateRegular" is looked up as "st" and gives 99, while "srx"
// is looked up as "sr" and gives 36 and 1.
INSTANTIATE_TEST_SUITE_P(Names, PanelCodes,
    ::testing::Values(CodeRow { "ButtonEndsAsBu", "button", 1, 0 }, CodeRow { "Bu", "bu", 1, 0 },
        CodeRow { "StateStart", "sr", 36, 1 }, CodeRow { "StateRegularIsSt", "stateRegular", 99, 0 },
        CodeRow { "SrPrefix", "srx", 36, 1 }, CodeRow { "Geometry", "wt", 4, 0 }, CodeRow { "Vp", "vp", 64, 7 },
        CodeRow { "Flyout", "ft", 95, 0 }, CodeRow { "LastButtonCode", "bo", 108, 0 },
        CodeRow { "RnOutOfOrder", "rn", 72, 0 }, CodeRow { "ArTwice", "ar", 37, 0 },
        CodeRow { "StateOnly", "cb", 0, 3 }, CodeRow { "BothTablesDiffer", "sd", 43, 9 },
        CodeRow { "LastStateCode", "sh", 0, 35 }, CodeRow { "UpperCase", "Lt", 0, 0 },
        CodeRow { "SecondUpper", "lT", 0, 0 }, CodeRow { "Digit", "1t", 0, 0 }, CodeRow { "OneLetter", "l", 0, 0 },
        CodeRow { "Empty", "", 0, 0 }, CodeRow { "NotInTable", "zz", 0, 0 }, CodeRow { "HighByte", "\xe4t", 0, 0 }));

TEST(PanelCodeMap, IndexRule)
{
    // The index is 26 times the first letter plus the second, counted from a = 0: "ba" is 26 * 1 +
    // 0 = 26, "zz" is 26 * 25 + 25 = 675.
    EXPECT_EQ(PanelCodeMap::codeIndex("aa"), 0);
    EXPECT_EQ(PanelCodeMap::codeIndex("ba"), 26);
    EXPECT_EQ(PanelCodeMap::codeIndex("zz"), 675);
    EXPECT_EQ(PanelCodeMap::codeIndex(nullptr), -1);
}

TEST(PanelCodeMap, LaterRowWins)
{
    // The row with the empty name ends the table. "long" is filed under "lo".
    const XmlTag table[] = { { "ab", 1 }, { "ab", 2 }, { "long", 3 }, { "x", 4 }, { "", 0 } };
    PanelCodeMap map(table);
    EXPECT_EQ(map.lookup("ab"), 2);
    EXPECT_EQ(map.lookup("lo"), 3);
}

TEST(PanelCodeMap, TablesHoldTheirRows)
{
    int rows = 0;
    // The closing row with the empty name is not counted.
    for (const XmlTag* row = PanelCodeMap::c_ButtonCodeTable; row->name[0]; ++row)
        ++rows;
    EXPECT_EQ(rows, 109);
    rows = 0;
    for (const XmlTag* row = PanelCodeMap::c_StateCodeTable; row->name[0]; ++row)
        ++rows;
    EXPECT_EQ(rows, 35);
}

} // namespace
