// Command strings to the deliveries they make.
#include "command/CommandParser.h"
#include "support/CommandRecorder.h"

#include <gtest/gtest.h>

namespace {

// Runs command texts through a CommandParser and compares the lines its recorder writes, in order,
// with those a row expects. An S line gives port, address, state, id and data of a state command;
// an E line is for the element as a whole and has no state. Rows feed one parameterized test, so a
// new case needs only a new row. States count from one in the text and from zero in the delivery,
// where 32767 means all states.
struct Row {
    // Becomes the end of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    // Built from a literal and so ends at the first zero byte; other control bytes, such as the
    // \x05 address of the compact forms, are carried.
    std::string text;
    // An empty list means the command must deliver nothing.
    std::vector<std::string> deliveries;
};

// Serves both tables. In the option table numbers are cut to their field's width: %SP300 stays 300
// in sixteen bits, %WR300 becomes 44 (300 - 256) in eight, and %VR70000 spreads over two words as
// 4464 and 1, since 1 * 65536 + 4464 = 70000.
class CommandDelivery : public ::testing::TestWithParam<Row> { };

TEST_P(CommandDelivery, Delivers)
{
    cmdtest::Recorder recorder;
    CommandParser parser(&recorder, false);
    // The length goes along explicitly, in sixteen bits, so a text must stay below 65536 bytes.
    parser.Command(1, GetParam().text.data(), static_cast<uint16_t>(GetParam().text.size()));
    EXPECT_EQ(recorder.lines(), GetParam().deliveries);
}

using V = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(Commands, CommandDelivery,
    ::testing::Values(
        Row { "RangeAndList", "^TXT-1.3&7,2,Hi",
            V { "S 1 1 1 id=8 text=Hi", "S 1 2 1 id=8 text=Hi", "S 1 3 1 id=8 text=Hi", "S 1 7 1 id=8 text=Hi" } },
        Row { "StateZeroIsAll", "^TXT-1,0,Hi", V { "S 1 1 32767 id=8 text=Hi" } },
        Row { "EmptyStateIsAll", "^TXT-1,,Hi", V { "S 1 1 32767 id=8 text=Hi" } },
        Row { "ZeroInStateListIsAll", "^TXT-1,1&0,Hi", V { "S 1 1 32767 id=8 text=Hi" } },
        Row { "LowerCaseCode", "^txt-1,0,Hi", V { "S 1 1 32767 id=8 text=Hi" } },
        Row { "AddressZeroReachesNothing", "^TXT-0,1,Hi", V {} },
        Row { "RangeEndingInZero", "^TXT-3.0,1,Hi",
            V { "S 1 0 0 id=8 text=Hi", "S 1 1 0 id=8 text=Hi", "S 1 2 0 id=8 text=Hi", "S 1 3 0 id=8 text=Hi" } },
        Row { "PointAfterZeroIgnored", "^TXT-0.3,1,Hi", V { "S 1 3 0 id=8 text=Hi" } },
        Row { "LaterPointReplacesStart", "^TXT-1.2.3,1,x", V { "S 1 2 0 id=8 text=x", "S 1 3 0 id=8 text=x" } },
        Row { "MissingTextIsEmpty", "^TXT-5", V { "S 1 5 32767 id=8 text=" } },
        Row { "ForeignCharacterDropsItem", "^TXT-12x,1,Hi", V {} },
        Row { "StateRange", "^TXT-1,2.3,a", V { "S 1 1 1 id=8 text=a", "S 1 1 2 id=8 text=a" } },
        Row { "BarIsNewline", "^TXT-1,1,a|b", V { "S 1 1 0 id=8 text=a\nb" } },
        Row { "NoDashNotTaken", "^TXT1,0,x", V {} },
        Row { "OptionsInOrder", "^BMF-5,0,%T Hello%P icon.png",
            V { "S 1 5 32767 id=8 text= Hello", "S 1 5 32767 id=6 text=icon.png" } },
        Row { "DoublePercent", "^BMF-5,0,%T100%%", V { "S 1 5 32767 id=8 text=100%" } },
        Row { "RawIconByte", "^BMF-5,0,%I7", V { "S 1 5 32767 id=5 55" } },
        Row { "IconNumber", "^BMF-5,0,%I07", V { "S 1 5 32767 id=5 7" } },
        Row { "UnknownOptionStops", "^BMF-5,0,%T a%ZZ b%T c", V { "S 1 5 32767 id=8 text= a" } },
        Row { "ElementOption", "^BMF-5,0,%R1,2,30,40%SW1", V { "E 1 5 id=44 1,2,30,40", "E 1 5 id=45 1" } },
        Row { "PaletteOptionOneState", "^BMF-5,0,%C2\x01", V { "S 1 5 0 id=2 #00000000" } },
        Row { "CompactText", "!T\x05Hey", V { "S 1 5 32767 id=8 text=Hey" } },
        Row { "CompactAtText", "@TXT\x07Yo", V { "S 1 7 32767 id=8 text=Yo" } },
        Row { "CompactIconByte", "@ICO\x03\x09", V { "S 1 3 32767 id=5 9" } },
        Row { "CompactShow", "@SHO\x03\x01", V { "E 1 3 id=45 1" } },
        Row { "CompactOptions", "@BMF\x04%T x", V { "S 1 4 32767 id=8 text= x" } },
        Row { "DecimalAddressText", "TEXT12-Hello", V { "S 1 12 32767 id=8 text=Hello" } },
        Row { "Justify", "^JST-1,0,0,10,-5", V { "S 1 1 32767 id=10 0,10,-5" } },
        Row { "JustifyNoPosition", "^JST-1,0,5", V { "S 1 1 32767 id=10 5,0,0" } },
        Row { "VideoFill", "^BOS-1,0,3", V { "S 1 1 32767 id=16 3,0" } },
        // The button makes milliseconds of the tenths, as it does for %GU.
        Row { "RampGoesInTenths", "^GRU-1,5", V { "E 1 1 id=74 5" } },
        Row { "Copy", "^BMC-1,0,1,2,1,CFtx", V { "S 1 1 32767 id=24 from=1,2,0 codes=CF,TX" } },
        Row { "CopyWithoutCodes", "^BMC-1,0,1,2,1,", V {} },
        Row { "AnnotationPoly", "^TNB-1,tooltype,poly,8", V { "E 1 1 id=268 value=5 sides=8" } },
        Row { "AnnotationWidthOutOfRange", "^TNB-1,PENWIDTH,60", V {} },
        Row { "AnnotationQuery", "?TNB-2,PENWIDTH", V { "E 1 2 id=271 port=1 keyword=265" } },
        Row { "BothRemoteButtons", "^BNN-1,abc", V { "E 1 1 id=76 text=abc", "E 1 1 id=81 text=abc" } },
        Row { "SetupQueryGoesToPortZero", "?STX-4,1,0", V { "S 0 4 0 id=43 1" } },
        Row { "AcceptedQuery", "?BSP-1,1", V {} }, Row { "Unhandled", "^BDG-1,5", V { "E 1 1 id=55 5" } }),
    [](const auto& info) { return std::string(info.param.name); });

// Each %-option of ^BMF with the id, the addressing (every state or the
// element) and the record it delivers.
INSTANTIATE_TEST_SUITE_P(PercentOptions, CommandDelivery,
    ::testing::Values(Row { "FeedbackNumber", "^BMF-5,0,%F12", V { "S 1 5 32767 id=9 12" } },
        Row { "FeedbackRawByte", "^BMF-5,0,%Fa", V { "S 1 5 32767 id=9 97" } },
        Row { "BorderColour", "^BMF-5,0,%CB#FF0000", V { "S 1 5 32767 id=1 #FFFF0000" } },
        Row { "FillColourFromThePalette", "^BMF-5,0,%CF\x01", V { "S 1 5 32767 id=2 #00000000" } },
        Row { "TextColour", "^BMF-5,0,%CT#00FF00", V { "S 1 5 32767 id=3 #FF00FF00" } },
        Row { "EffectColour", "^BMF-5,0,%EC#102030", V { "S 1 5 32767 id=19 #FF102030" } },
        Row { "VideoInputTwoWords", "^BMF-5,0,%VI3,4", V { "S 1 5 32767 id=16 3,4" } },
        Row { "SubpageAnchorSixteenBits", "^BMF-5,0,%SP300",
            V { "E 1 5 id=102 name= second= third= 65535,65535 byte=0 [300,0,0,0]" } },
        Row { "SubpageWrapEightBits", "^BMF-5,0,%WR300",
            V { "E 1 5 id=104 name= second= third= 65535,65535 byte=0 [44,0,0,0]" } },
        Row { "SubpageValueThirtyTwoBits", "^BMF-5,0,%VR70000",
            V { "E 1 5 id=106 name= second= third= 65535,65535 byte=0 [4464,1,0,0]" } },
        Row { "SubpageAppend", "^BMF-5,0,%APsub",
            V { "E 1 5 id=103 name=sub second= third= 65535,65535 byte=0 [0,0,0,0]" } },
        Row { "SubpageSet", "^BMF-5,0,%SSsub",
            V { "E 1 5 id=107 name=sub second= third= 65535,65535 byte=0 [0,0,0,0]" } }),
    [](const auto& info) { return std::string(info.param.name); });

// A list longer than the limit must be cut without losing the command: the state after the list is
// still read and the kept addresses still get their delivery.
TEST(CommandButtonLists, AddressListKeepsTheFirst4096)
{
    cmdtest::Recorder recorder;
    CommandParser parser(&recorder, false);
    std::string text = "^SHO-";
    // Gives 5000 different addresses, 2 to 5001, so the shorter result can't come from duplicates
    // being merged. The text comes to 23903 bytes, which still fits the sixteen-bit length.
    for (int i = 1; i <= 5000; ++i)
        text += std::to_string(i % 60000 + 1) + "&";
    text += ",1";
    parser.Command(1, text.data(), static_cast<uint16_t>(text.size()));
    // One line for each kept address; the other 904 are dropped.
    EXPECT_EQ(recorder.lines().size(), 4096u);
}

} // namespace
