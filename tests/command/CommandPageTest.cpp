// Page, popup and widget command strings to the deliveries they make and the
// errors they log.
#include "command/CommandPage.h"
#include "CommandLogLines.h"
#include "command/CommandParser.h"
#include "resources/EffectList.h"
#include "resources/PopEffList.h"
#include "support/CommandRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using V = std::vector<std::string>;

// Checks page, popup and widget command texts by what they deliver and what they log. Each row
// runs through a CommandParser whose page group is a CommandPage that delivers to the recorder: P
// lines are page commands with two names and two numbers, U lines go to a named popup, and S and E
// lines go to buttons. A row without a log text must also leave no error behind. Two further tests
// keep private keyboard texts out of the log and feed random bytes to the same codes.
struct Row {
    const char* name;
    // May be far longer than a name field, so that rows can show where names are cut.
    std::string text;
    // Compared in full and in order, also when the row expects an error in the log.
    V deliveries;
    // A part of the log it must write; empty: no error and no "not found".
    std::string log = {};
};

// The project's effects: text effect "Glow" is 3, popup effect "Fade" is 2.
void addEffects()
{
    // The effect lists are shared by the whole process, while this is called once for each table
    // of rows and again by the random test; the static keeps the two entries from being added
    // twice.
    static const bool added = [] {
        auto* glow = new EffectEntry;
        // Commands give the effect's name and deliveries its number, so "Glow" shows up as 3 and
        // "Fade" as 2. The entries are handed to the lists and not deleted here.
        glow->m_number = 3;
        glow->m_name = "Glow";
        EffectList::getInstance()->addEffect(glow);
        auto* fade = new PopEffEntry;
        fade->m_number = 2;
        fade->m_name = "Fade";
        PopEffList::getInstance()->addEffect(fade);
        return true;
    }();
    (void)added;
}

class PageCommand : public ::testing::TestWithParam<Row> {
protected:
    // Runs once for each instantiated table, since each one counts as a suite of its own.
    static void SetUpTestSuite() { addEffects(); }
};

TEST_P(PageCommand, Delivers)
{
    // Must exist before the command runs, or its lines would be lost.
    cmdtest::LogLines log;
    cmdtest::Recorder recorder;
    // The one popup known here; a property command for another name has to end in "no popup
    // named".
    recorder.addPopup("Dlg");
    CommandParser parser(&recorder, false);
    // Page commands go straight to the recorder through this handler, so no real panel is needed.
    parser.setGroup(CommandParser::PageGroup, std::make_unique<CommandPage>(recorder));
    const Row& row = GetParam();
    parser.Command(1, row.text.data(), static_cast<uint16_t>(row.text.size()));
    EXPECT_EQ(recorder.lines(), row.deliveries);
    const std::string text = log.text();
    // Without an expected log text, neither the parser's "not found" nor a message from the two
    // command classes may appear; deliveries alone would not show an error that was logged on the
    // way.
    if (row.log.empty()) {
        EXPECT_EQ(text.find("not found"), std::string::npos) << text;
        EXPECT_EQ(text.find("CommandPage::"), std::string::npos) << text;
        EXPECT_EQ(text.find("CommandWidgetFields::"), std::string::npos) << text;
    } else {
        EXPECT_NE(text.find(row.log), std::string::npos) << text;
    }
}

// Used alone where the code's refusal is enough, and with the bracketed text where the whole
// command must be named.
constexpr const char* c_notFound = "CommandParser::Command not found";

// The popup comes first in the text but lands in the second field, the page in the first; codes
// with a single name use the first. The split is at the first semicolon, so "Menu;Main;2" gives
// page "Main;2". Parameters start after the first dash wherever it is: "@PPN Menu-Sub" shows
// "Sub". Of a 1500-character popup name 999 are kept and the page is still found. AKEYB does not
// split, so "a;b" stays one text. A "#" marks a hex number, so "#F" arrives as 15.
INSTANTIATE_TEST_SUITE_P(Pages, PageCommand,
    ::testing::Values(Row { "ShowOnCurrentPage", "@PPN-Menu", V { "P id=112 first= second=Menu 0,0" } },
        Row { "ShowOnNamedPage", "@PPN-Menu;Main", V { "P id=112 first=Main second=Menu 0,0" } },
        Row { "LongFormShow", "PPON-Menu;Main", V { "P id=112 first=Main second=Menu 0,0" } },
        Row { "NamesKeepTheirCase", "ppon-menu;main", V { "P id=112 first=main second=menu 0,0" } },
        Row { "PageNameKeepsLaterSemicolons", "@PPN-Menu;Main;2", V { "P id=112 first=Main;2 second=Menu 0,0" } },
        Row { "LongPopupNameIsCut", "@PPN-" + std::string(1500, 'a') + ";Main",
            V { "P id=112 first=Main second=" + std::string(999, 'a') + " 0,0" } },
        Row { "DashAnywhereStartsTheParameters", "@PPN Menu-Sub", V { "P id=112 first= second=Sub 0,0" } },
        Row { "HideWithoutDashHasNoName", "@PPF Menu", V {}, "CommandPage::parseCommand no popup name" },
        Row { "NamelessPopupRefused", "@PPN-;Main", V {}, "CommandPage::parseCommand no popup name in [@PPN-;Main]" },
        Row { "Hide", "@PPF-Menu;Main", V { "P id=113 first=Main second=Menu 0,0" } },
        Row { "LongFormHide", "PPOF-Menu", V { "P id=113 first= second=Menu 0,0" } },
        Row { "Toggle", "PPOG-Menu", V { "P id=114 first= second=Menu 0,0" } },
        Row { "ToggleAt", "@PPG-Menu;Main", V { "P id=114 first=Main second=Menu 0,0" } },
        Row { "HideAnywhere", "@PPK-Menu", V { "P id=115 first=Menu second= 0,0" } },
        Row { "BarInNameIsNewline", "@PPK-a|b", V { "P id=115 first=a\nb second= 0,0" } },
        Row { "ClearPage", "@PPA-Main", V { "P id=116 first=Main second= 0,0" } },
        Row { "ClearEveryPage", "@PPA", V { "P id=116 first= second= 0,0" } },
        Row { "ClearAll", "@PPX", V { "P id=117 first= second= 0,0" } },
        Row { "JoinGroup", "@APG-Dlg;Group1", V { "P id=118 first=Dlg second=Group1 0,0" } },
        Row { "LeaveGroup", "@DPG-Dlg;Group1", V { "P id=119 first=Dlg second=Group1 0,0" } },
        Row { "ClearGroup", "@CPG-Group1", V { "P id=120 first=Group1 second= 0,0" } },
        Row { "Flip", "PAGE-Main", V { "P id=121 first=Main second= 0,0" } },
        Row { "FlipLowerCaseCode", "page-Main", V { "P id=121 first=Main second= 0,0" } },
        Row { "FlipToPrevious", "PAGE", V { "P id=121 first= second= 0,0" } },
        Row { "FlipWithEffect", "^AFP-Main,Slide,3,#F", V { "P id=122 first=Main second=Slide 3,15" } },
        Row { "FlipWithEffectNoValues", "^AFP-Main,Slide", V { "P id=122 first=Main second=Slide 0,0" } },
        Row { "Keyboard", "@AKB-hello;Name?", V { "P id=123 first=hello second=Name? 0,0" } },
        Row { "KeyboardWithoutPrompt", "@AKB-hello", V { "P id=123 first=hello second= 0,0" } },
        Row { "PrivateKeyboard", "@PKB-;Password", V { "P id=124 first= second=Password 0,0" } },
        Row { "VirtualKeyboard", "@VKB", V { "P id=125 first= second= 0,0" } },
        Row { "Keypad", "@AKP-12", V { "P id=126 first=12 second= 0,0" } },
        Row { "PrivateKeypad", "@PKP-", V { "P id=127 first= second= 0,0" } },
        Row { "ExtendedKeypad", "@EKP-1;x", V { "P id=128 first=1 second=x 0,0" } },
        Row { "PhoneKeypad", "@TKP-555", V { "P id=129 first=555 second= 0,0" } },
        Row { "CloseKeyboards", "@AKR", V { "P id=130 first= second= 0,0" } },
        Row { "KeyEntryKeyboard", "AKEYB-hello", V { "P id=123 first=hello second= 0,0" } },
        Row { "KeyEntryTakesSemicolons", "AKEYB-a;b", V { "P id=123 first=a;b second= 0,0" } },
        Row { "KeyEntryKeypad", "AKEYP-42", V { "P id=126 first=42 second= 0,0" } },
        Row { "KeyEntryClose", "AKEYR", V { "P id=130 first= second= 0,0" } },
        Row { "PrivateKeyEntryKeyboard", "PKEYB-x", V { "P id=124 first=x second= 0,0" } },
        Row { "PrivateKeyEntryKeypad", "PKEYP-1", V { "P id=127 first=1 second= 0,0" } },
        Row { "PrivateKeyEntryClose", "PKEYR-", V { "P id=130 first= second= 0,0" } },
        Row { "KeyEntryOtherLetterTakenQuietly", "AKEYX-1", V {} }, Row { "PageQueriesTakenQuietly", "?PAG", V {} },
        Row { "GroupQueryTakenQuietly", "?GPP-x", V {} },
        Row { "UnknownCode", "@PPZ-x", V {}, std::string(c_notFound) + " [@PPZ-x]" }),
    [](const auto& info) { return std::string(info.param.name); });

// The two numbers after the id are the values behind the semicolon, 0 where missing; "#10,2" gives
// 16 and 2. The word modal counts as 1 in either case and after blanks, while other text is read
// as a number. The two kinds of error differ: an unknown effect is logged but still delivered as
// 0, whereas an unknown popup is logged and nothing is delivered. An overlong popup name is cut
// before the lookup, so it is not found even though it begins with "Dlg".
INSTANTIATE_TEST_SUITE_P(Popups, PageCommand,
    ::testing::Values(Row { "Timeout", "@PPT-Dlg;30", V { "U Dlg id=131 30,0" } },
        Row { "TimeoutMissing", "@PPT-Dlg", V { "U Dlg id=131 0,0" } },
        Row { "Modal", "@PPM-Dlg;modal", V { "U Dlg id=132 1,0" } },
        Row { "ModalUpperCase", "@PPM-Dlg;MODAL", V { "U Dlg id=132 1,0" } },
        Row { "ModalAfterBlanks", "@PPM-Dlg; modal", V { "U Dlg id=132 1,0" } },
        Row { "Modeless", "@PPM-Dlg;0", V { "U Dlg id=132 0,0" } },
        Row { "ModalNumber", "@PPM-Dlg;2", V { "U Dlg id=132 2,0" } },
        Row { "HideEffect", "@PHE-Dlg;Fade", V { "U Dlg id=133 2,0" } },
        Row { "EffectNameWithoutCase", "@PHE-Dlg;fADE", V { "U Dlg id=133 2,0" } },
        Row { "UnknownEffect", "@PHE-Dlg;Fdae", V { "U Dlg id=133 0,0" },
            "CommandPage::parseCommand unknown popup effect [Fdae]" },
        Row { "HideTime", "@PHT-Dlg;5", V { "U Dlg id=134 5,0" } },
        Row { "HidePosition", "@PHP-Dlg;10,20", V { "U Dlg id=135 10,20" } },
        Row { "ShowEffect", "@PSE-Dlg;Fade", V { "U Dlg id=136 2,0" } },
        Row { "ShowTime", "@PST-Dlg;7", V { "U Dlg id=137 7,0" } },
        Row { "ShowPosition", "@PSP-Dlg;#10,2", V { "U Dlg id=138 16,2" } },
        Row { "ResetPosition", "@PDR-Dlg;1", V { "U Dlg id=139 1,0" } },
        Row { "PropertyWithoutDash", "@PPT Dlg;30", V {}, std::string(c_notFound) + " [@PPT Dlg;30]" },
        Row { "UnknownPopup", "@PPT-Nope;30", V {}, "CommandPage::parseCommand no popup named [Nope]" },
        Row { "NamelessPopup", "@PST-;3", V {}, "CommandPage::parseCommand no popup name" },
        Row { "LongPopupNameIsCut", "@PPT-Dlg" + std::string(1200, 'x') + ";30", V {},
            "no popup named [Dlg" + std::string(100, 'x') }),
    [](const auto& info) { return std::string(info.param.name); });

// Addresses form the outer loop and states the inner one: "^TEF-1.2,2.3" gives address 1 at states
// 1 and 2, then address 2. A subpage position left out is 65535, which keeps it apart from a given
// 0. The page of a flip runs to the end of the text, commas included, unless the action is
// STANANI, which takes an effect and two numbers as well. In "^LVF-1,1,3,00480069" the hex digits
// 0048 0069 read as "Hi". Each option of "%SH300%DYx%ORvert" starts with an empty record, so
// nothing carries over, and 300 becomes 44 in its byte.
INSTANTIATE_TEST_SUITE_P(Widgets, PageCommand,
    ::testing::Values(Row { "TextEffect", "^TEF-1,0,Glow", V { "S 1 1 32767 id=18 3" } },
        Row { "TextEffectOnStateRange", "^TEF-1.2,2.3,Glow",
            V { "S 1 1 1 id=18 3", "S 1 1 2 id=18 3", "S 1 2 1 id=18 3", "S 1 2 2 id=18 3" } },
        Row { "NoTextEffect", "^TEF-1,0,", V { "S 1 1 32767 id=18 0" } },
        Row { "UnknownTextEffect", "^TEF-1,0,Glw", V { "S 1 1 32767 id=18 0" },
            "CommandWidgetFields::read unknown text effect [Glw]" },
        Row { "TextEffectWithoutDash", "^TEF1,0,Glow", V {}, c_notFound },
        Row { "EffectOption", "^BMF-1,0,%EFGlow%T x", V { "S 1 1 32767 id=18 3", "S 1 1 32767 id=8 text= x" } },
        Row { "MediaSource", "^SDM-2,1,cam1", V { "S 1 2 0 id=286 name=cam1" } },
        Row { "AddPageFlip", "^APF-1,show,Menu", V { "E 1 1 id=61 action=show page=Menu third= 0,0" } },
        Row { "PageFlipPageKeepsCommas", "^APF-1,stan,a,b", V { "E 1 1 id=61 action=stan page=a,b third= 0,0" } },
        Row { "AddAnimatedPageFlip", "^APF-1&2,STANANI,Main,Slide,3,15",
            V { "E 1 1 id=61 action=STANANI page=Main third=Slide 3,15",
                "E 1 2 id=61 action=STANANI page=Main third=Slide 3,15" } },
        Row { "RemovePageFlip", "^DPF-1,hide,Menu", V { "E 1 1 id=63 action=hide page=Menu third= 0,0" } },
        Row { "ListJump", "^LVH-1,2,A", V { "E 1 1 id=88 column=2 char=A" } },
        Row { "ListFilterText", "^LVF-1,0,3,abc", V { "E 1 1 id=93 column=3 encoding=0 text=abc" } },
        Row { "ListFilterHex", "^LVF-1,1,3,00480069", V { "E 1 1 id=93 column=3 encoding=1 wide=Hi" } },
        Row { "ShowSubpage", "^SSH-1,sub1", V { "E 1 1 id=96 name=sub1 second= third= 65535,65535 byte=0 [0,0,0,0]" } },
        Row { "ShowSubpageAt", "^SSH-1,sub1,2,30", V { "E 1 1 id=96 name=sub1 second= third= 2,30 byte=0 [0,0,0,0]" } },
        Row { "ShowSubpageOnRange", "^SSH-3.1,sub1,2",
            V { "E 1 1 id=96 name=sub1 second= third= 2,65535 byte=0 [0,0,0,0]",
                "E 1 2 id=96 name=sub1 second= third= 2,65535 byte=0 [0,0,0,0]",
                "E 1 3 id=96 name=sub1 second= third= 2,65535 byte=0 [0,0,0,0]" } },
        Row { "HideSubpage", "^SHD-1,sub1,5", V { "E 1 1 id=97 name=sub1 second= third= 65535,5 byte=0 [0,0,0,0]" } },
        Row {
            "ToggleSubpage", "^STG-1,sub1", V { "E 1 1 id=98 name=sub1 second= third= 65535,65535 byte=0 [0,0,0,0]" } },
        Row { "ReorderMode", "^SDR-1,on,20", V { "E 1 1 id=99 name= second=on third= 65535,20 byte=0 [0,0,0,0]" } },
        Row { "PushOnRelease", "^EPR-1,1", V { "E 1 1 id=100 name= second= third= 65535,65535 byte=1 [0,0,0,0]" } },
        Row { "ReportedEventIds", "^SCE-1,1,2,3,4",
            V { "E 1 1 id=108 name= second= third= 65535,65535 byte=0 [1,2,3,4]" } },
        Row { "ReportedEventIdsMissing", "^SCE-1,5",
            V { "E 1 1 id=108 name= second= third= 65535,65535 byte=0 [5,0,0,0]" } },
        Row { "ScrollBarOffset", "^SBO-1,7", V { "E 1 1 id=110 name= second= third= 65535,65535 byte=0 [7,0,0,0]" } },
        Row {
            "TouchScrolling", "^STS-1,off", V { "E 1 1 id=297 name= second= third=off 65535,65535 byte=0 [0,0,0,0]" } },
        Row { "SubpageOptionsStartEmpty", "^BMF-1,0,%SH300%DYx%ORvert",
            V { "E 1 1 id=105 name= second= third= 65535,65535 byte=0 [44,0,0,0]",
                "E 1 1 id=99 name= second=x third= 65535,65535 byte=0 [0,0,0,0]",
                "E 1 1 id=101 name=vert second= third= 65535,65535 byte=0 [0,0,0,0]" } },
        Row { "SliderColourOption", "^BMF-1,0,%GC#FF0000%T x",
            V { "E 1 1 id=52 #FFFF0000", "S 1 1 32767 id=8 text= x" } },
        Row { "SubpageWithoutDash", "^SSH1,sub1", V {}, c_notFound }),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the private keyboard and keypad in both spellings, one with mixed case, because a code
// recognised without regard to case must be redacted the same way.
TEST(PageCommandLog, PrivateKeyboardTextsNeverReachTheLog)
{
    cmdtest::LogLines log;
    cmdtest::Recorder recorder;
    CommandParser parser(&recorder, false);
    parser.setGroup(CommandParser::PageGroup, std::make_unique<CommandPage>(recorder));
    for (std::string text : { "@PKB-s3cret;Password", "@PKP-s3cret", "PKEYB-s3cret", "pkeyP-s3cret" })
        parser.Command(1, text.data(), static_cast<uint16_t>(text.size()));
    // All four were delivered, so the secret is missing from the log through redaction and not
    // because the commands were refused.
    EXPECT_EQ(recorder.lines().size(), 4u);
    const std::string text = log.text();
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    // Proves that the command line was logged at all; an empty log would pass the check above.
    EXPECT_NE(text.find("CommandParser::Command @PKB<redacted>"), std::string::npos) << text;
}

} // namespace

namespace {

// Any bytes after any code of the page and widget groups: every text that
// reaches a receiver stays within its field, and nothing is read or written
// outside the command (the sanitizers watch).
TEST(PageCommandBytes, RandomTailsStayInTheirFields)
{
    // Needed here too: this test is in a suite of its own, and the codes with effect names look
    // them up in the shared lists.
    addEffects();
    // Plays both roles: the parser sends button commands to it as CommandReceiver, and CommandPage
    // sends page and popup commands to it as PanelCommandReceiver.
    class Bounded : public CommandReceiver, public PanelCommandReceiver {
    public:
        // Button deliveries are neither checked nor counted, since their record type depends on
        // the command.
        void executeCommand(uint16_t, uint16_t, CommandData&) override { }
        void executeStateCommand(uint16_t, uint16_t, int, CommandData&) override { }
        void executeCommand(CommandData& data) override
        {
            const CmdPageRecord& r = data.record<CmdPageRecord>();
            // strnlen returns the field's full size when it finds no terminator, so "less than"
            // proves the text ends inside the field without reading beyond it.
            EXPECT_LT(strnlen(r.first, sizeof(r.first)), sizeof(r.first));
            EXPECT_LT(strnlen(r.second, sizeof(r.second)), sizeof(r.second));
            ++delivered;
        }
        bool executePopupCommand(const char* popup, CommandData&) override
        {
            // The popup's name comes as a plain pointer with no field size of its own, so it is
            // held to the size of the command's text.
            EXPECT_LT(std::strlen(popup), CommandData::c_textSize);
            ++delivered;
            // Accepts each name as an existing popup, so random names count as delivered.
            return true;
        }
        int delivered = 0;
    } receiver;
    CommandParser parser(&receiver, false);
    parser.setGroup(CommandParser::PageGroup, std::make_unique<CommandPage>(receiver));
    // Some codes come without their dash, so the random tail decides whether parameters follow,
    // and "^BMF-1,0,%EF" leads into the option path. "@PPX" takes no name at all.
    const char* codes[] = { "@PPN-", "PPOF", "@APG-", "^AFP-", "@AKB-", "AKEYB", "PKEYP-", "@PPM-", "@PHE-", "@PSP-",
        "@PDR", "^SSH-", "^SDR-", "^TEF-", "^APF-", "^LVF-", "^LVH-", "^BMF-1,0,%EF", "@PPX" };
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
        std::string text = codes[random() % std::size(codes)];
        // Two texts in three have a tail below 40 bytes, which exercises the separators; the rest
        // go up to 2999, well past the 999 characters at which the long name above is cut.
        const std::size_t length = random() % 3 ? random() % 40 : random() % 3000;
        for (std::size_t j = 0; j < length; ++j) {
            const char pick[] = { ';', ',', '-', '|', '.', '&', '1', 'a', ' ', '%', '"' };
            // Half the bytes are separators and other characters with a meaning to the parser, the
            // rest are any value from 1 to 255. A zero byte is never produced.
            text += random() % 2 ? pick[random() % sizeof(pick)] : static_cast<char>(random() % 255 + 1);
        }
        // Even the longest code with the longest tail is 12 + 2999 = 3011 bytes, so the
        // sixteen-bit length does not wrap.
        parser.Command(0, text.data(), static_cast<uint16_t>(text.size()));
    }
    // The limits are checked only inside the receiver, so without a single delivery the test would
    // pass and prove nothing.
    EXPECT_GT(receiver.delivered, 0);
}

} // namespace
