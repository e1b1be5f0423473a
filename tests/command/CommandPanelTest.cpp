// The panel group's device codes: the records they fill, and the codes it
// refuses.
#include "CommandLogLines.h"
#include "command/CommandPanel.h"
#include "command/CommandParser.h"
#include "command/PanelCommandReceiver.h"
#include "event/CmdDeviceRecords.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

namespace {

class PanelBlocks : public PanelCommandReceiver {
public:
    void executeCommand(CommandData& data) override { blocks.push_back(data); }
    bool executePopupCommand(const char*, CommandData&) override { return false; }
    std::vector<CommandData> blocks;
};

class CommandPanelTest : public ::testing::Test {
protected:
    void SetUp() override { parser.setGroup(CommandParser::PanelGroup, std::make_unique<CommandPanel>(panel)); }
    // The one block the command delivered.
    const CommandData& run(const std::string& text, uint16_t port = 1)
    {
        panel.blocks.clear();
        parser.Command(port, text.data(), static_cast<uint16_t>(text.size()));
        EXPECT_EQ(panel.blocks.size(), 1u) << text;
        if (panel.blocks.empty())
            panel.blocks.emplace_back();
        return panel.blocks.front();
    }

    PanelBlocks panel;
    CommandParser parser{nullptr, false};
};

struct WordsRow {
    const char* name;
    std::string text;
    uint32_t id;
    std::vector<uint16_t> words;
};

class CommandPanelWordsTest : public CommandPanelTest, public ::testing::WithParamInterface<WordsRow> { };

TEST_P(CommandPanelWordsTest, FillsTheNumbers)
{
    const WordsRow& row = GetParam();
    const CommandData& data = run(row.text, 7);
    EXPECT_EQ(data.id, row.id);
    const uint16_t* words = data.record<CmdWordsRecord>().values;
    EXPECT_EQ(std::vector<uint16_t>(words, words + row.words.size()), row.words);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CommandPanelWordsTest,
    ::testing::Values(WordsRow{"MaskListOfZeroAndTwo", "^MPS-0,2", 154, {0x23}},
                      WordsRow{"MaskListEmpty", "^MPS-", 154, {32767}},
                      WordsRow{"MaskListSkipsLargeNumbers", "^PPS-9,5,6", 158, {0xC}},
                      WordsRow{"KeyboardWithoutDash", "^KPS", 157, {32767}},
                      WordsRow{"KeyboardWithDashOnly", "^KPS-", 157, {32767}},
                      WordsRow{"KeyboardZero", "^KPS-0", 157, {0}},
                      WordsRow{"TouchOutputAbsentIsOne", "^TPO", 261, {1}},
                      WordsRow{"PopupNotifyAtMostTwo", "^PUN-9", 283, {2}},
                      WordsRow{"SimulatedTouch", "^VTP-1,10,#20", 161, {1, 10, 32}},
                      WordsRow{"IrPulseOnItsOwnPort", "^IRP-5,2,3", 246, {7, 5, 2, 3}},
                      WordsRow{"IrPortOnly", "^IRS-9", 246, {9, 0, 0, 0}},
                      WordsRow{"IrOnAPort", "^IRM-11,5,2,3", 246, {11, 5, 2, 3}},
                      WordsRow{"CurWithACharacter", "@CUR1", 185, {'1'}},
                      WordsRow{"CurAlone", "@CUR", 185, {0}},
                      WordsRow{"CursorsSeventhCharacter", "CURSOR1", 185, {1}},
                      WordsRow{"CursorTooShort", "CURS", 185, {0}},
                      WordsRow{"HideSetupButton", "^HSB-1", 282, {1}},
                      WordsRow{"WakeTakesNoParameters", "WAKE-5", 151, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandPanelTest, ButtonOperationRecord)
{
    const auto& op = run("^DOP-10,-5,1,Main:btn").record<CmdButtonOperationRecord>();
    EXPECT_EQ(op.xOffset, 10);
    EXPECT_EQ(op.yOffset, -5);
    EXPECT_EQ(op.action, 1);
    EXPECT_STREQ(op.page, "Main");
    EXPECT_STREQ(op.button, "btn");
    const auto& bare = run("^DOP").record<CmdButtonOperationRecord>();
    EXPECT_EQ(bare.action, 0);
    EXPECT_STREQ(bare.page, "");
}

TEST_F(CommandPanelTest, LedRecordTakesAColourOnlyInMode7)
{
    const auto& value = run("^WLD-2,3,300").record<CmdLedRecord>();
    EXPECT_EQ(value.led, 2);
    EXPECT_EQ(value.mode, 3);
    EXPECT_EQ(value.value, 44u);
    EXPECT_EQ(value.colour, 0u);
    const auto& colour = run("^WLD-1,7,#FF0000").record<CmdLedRecord>();
    EXPECT_EQ(colour.mode, 7);
    EXPECT_EQ(colour.value, 0u);
    EXPECT_NE(colour.colour, 0u);
}

TEST_F(CommandPanelTest, CodesThatNeedTheirDashAreRefusedWithoutIt)
{
    for (const char* text : {"^HSB1", "^GCEon"}) {
        cmdtest::LogLines log;
        parser.Command(1, text, static_cast<uint16_t>(std::strlen(text)));
        EXPECT_TRUE(panel.blocks.empty()) << text;
        EXPECT_NE(log.text().find("Command not found"), std::string::npos) << text;
    }
}

} // namespace
