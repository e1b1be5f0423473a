// Masked fields: typing through a mask, what submit sends, the master's text
// through the mask, backspace and delete at the edges, the range with its
// overflow into the next field (also where the range is not the first
// position), partly typed numbers of a range, the keypad's multi-tap and
// digit keys, and the scroll keys' character stepping on a driven clock.
#include "TextAreaTestSupport.h"

using namespace textareatest;

namespace {

// Types into masked fields and compares three things: the text shown with its "_" placeholders,
// the cursor's place in the mask, and the string the master receives on submit. Keys are given
// straight to a field's view, so most tests need no focus and can drive two fields in turn. Fields
// have to be made before show(), which hands the page over and gives them the views used by every
// later call. Time moves only through advance(), which makes the multi-tap pause and the held
// scroll keys repeatable.
constexpr const char* c_phone = "(999) 000-0000";

class TextAreaMasked : public TextAreaTest { };

TEST_F(TextAreaMasked, ThePhoneMaskJumpsTheLiteralsAndSendsThemWithTheDigits)
{
    TextArea* area = field({ { TextArea::InputMaskText, c_phone } });
    show();
    EXPECT_EQ(shown(area), "(___) ___-____");
    EXPECT_EQ(viewOf(area).getMaskPos(), 1) << "the leading literal is skipped";
    // Ten digits fill ten input positions. The cursor crosses ") " after the third digit and "-"
    // after the sixth without either being typed.
    type(area, "5551234567");
    EXPECT_EQ(shown(area), "(555) 123-4567");
    viewOf(area).submit();
    EXPECT_EQ(sent(), std::vector<std::string> { "KEYB-(555) 123-4567" });
    EXPECT_EQ(shown(area), "(___) ___-____") << "the first state's text through the mask again";
    // The "-" is sent although the four positions behind it are blank: literals stay in the string
    // and only the placeholders drop out.
    type(area, "555123");
    viewOf(area).submit();
    EXPECT_EQ(sent(), std::vector<std::string> { "KEYB-(555) 123-" }) << "empty positions are left out";
}

TEST_F(TextAreaMasked, RefusedCharactersChangeNothing)
{
    TextArea* area = field({ { TextArea::InputMaskText, ">LL00" } });
    show();
    // "a" fills the first position as "A", "1" is refused without moving the cursor, and "b"
    // therefore lands on the second. Below, "x" is refused in the same way at the first digit
    // position.
    type(area, "a1b");
    EXPECT_EQ(shown(area), "AB__") << "letters upper-cased, a digit refused at a letter position";
    type(area, "x9");
    EXPECT_EQ(shown(area), "AB9_");
}

struct MasterTextRow {
    // Becomes part of the test's name, so it has to be unique in its table and made of letters,
    // digits or underscores.
    const char* name;
    const char* mask;
    const char* text;
    const char* shown;
};

class TextAreaMasterText : public TextAreaTest, public ::testing::WithParamInterface<MasterTextRow> { };

TEST_P(TextAreaMasterText, GoesThroughTheMask)
{
    TextArea* area = field({ { TextArea::InputMaskText, GetParam().mask } });
    show();
    setText(area, GetParam().text);
    EXPECT_EQ(shown(area), GetParam().shown);
}

// Text and mask are matched from the left. "5551234567" already fails at the "(", so nothing is
// filled; "1x3" stops at the "x", so the 3 never reaches a later position. A number outside its
// range, 3 for 5 to 12, leaves the range's single placeholder.
INSTANTIATE_TEST_SUITE_P(Texts, TextAreaMasterText,
    ::testing::Values(
        MasterTextRow { "WithTheLiteralsFillsEveryPosition", c_phone, "(555) 123-4567", "(555) 123-4567" },
        MasterTextRow { "WithoutTheLiteralsLeavesAllBlank", c_phone, "5551234567", "(___) ___-____" },
        MasterTextRow { "AnInvalidCharacterEndsTheSource", "000", "1x3", "1__" },
        MasterTextRow { "ARangeTakesItsNumber", "[0|255].0", "200.7", "200.7" },
        MasterTextRow { "ARangeOutOfBoundsStaysBlank", "[5|12]", "3", "_" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextAreaMasked, BackspaceAndDeleteAtTheEdges)
{
    TextArea* phone = field({ { TextArea::InputMaskText, c_phone } });
    TextArea* plain = field({ { TextArea::InputMaskText, "000" } }, 10, 50);
    show();
    type(phone, "5");
    key(phone, TextAreaView::Backspace);
    EXPECT_EQ(shown(phone), "(___) ___-____");
    EXPECT_EQ(viewOf(phone).getMaskPos(), 1);
    EXPECT_EQ(viewOf(phone).editRect().getColumn(), 1) << "the cursor stays on the blanked position";
    key(phone, TextAreaView::Backspace);
    EXPECT_EQ(viewOf(phone).getMaskPos(), 1) << "at the first input position it only blanks it";
    key(plain, TextAreaView::Backspace);
    EXPECT_EQ(shown(plain), "___") << "position 0 of a mask without a range: nothing";
    type(plain, "12");
    // After "12" the cursor is on the third position; Left puts it on the 2, which Delete blanks
    // without touching the 1.
    key(plain, TextAreaView::Left);
    key(plain, TextAreaView::Delete);
    EXPECT_EQ(shown(plain), "1__");
    key(plain, TextAreaView::End);
    key(plain, TextAreaView::Home);
    EXPECT_EQ(viewOf(plain).getMaskPos(), 0);
    key(plain, TextAreaView::Clear);
    EXPECT_EQ(shown(plain), "___");
}

TEST_F(TextAreaMasked, ARangeDropsTheLeadingDigitAndHandsItOnWithOverflow)
{
    TextArea* first = field({ { TextArea::InputMaskText, "[0|255]^" } });
    TextArea* second = field({ { TextArea::InputMaskText, "[0|255]" } }, 10, 50);
    show();
    // "2" and "25" fit, but 256 exceeds 255, so the 2 leaves and 56 stays. The "^" passes that 2
    // to the second field, where it counts as typed: the 5 that follows makes 25.
    type(first, "256");
    EXPECT_EQ(shown(first), "56");
    EXPECT_EQ(shown(second), "2") << "the overflow flag hands the leading digit to the next field";
    type(second, "5");
    EXPECT_EQ(shown(second), "25");
    type(second, "6");
    EXPECT_EQ(shown(second), "56") << "without overflow it is dropped";
    EXPECT_EQ(shown(first), "56");
    viewOf(first).submit();
    EXPECT_EQ(sent(), std::vector<std::string> { "KEYB-56" });
}

// Digits typed into a range field, one by one: a partly typed number stays
// while some completion within the field's digits lies in the bounds; one
// that can no longer get there loses its leading digit (handed to the next
// field when the mask has "^") until what is left can.
struct RangeTypingRow {
    const char* name;
    const char* mask;
    const char* keys;
    const char* shown;
    // Text of the field behind, "_" when no digit was handed on. Its own range up to 999 has room
    // for the digits these rows spill.
    const char* next;
    const char* sent;
};

class TextAreaRangeTyping : public TextAreaTest, public ::testing::WithParamInterface<RangeTypingRow> { };

TEST_P(TextAreaRangeTyping, KeepsWhatCanStillBecomeANumberInTheBounds)
{
    const RangeTypingRow& row = GetParam();
    TextArea* area = field({ { TextArea::InputMaskText, row.mask } });
    TextArea* next = field({ { TextArea::InputMaskText, "[0|999]" } }, 10, 50);
    show();
    type(area, row.keys);
    EXPECT_EQ(shown(area), row.shown);
    EXPECT_EQ(shown(next), row.next);
    viewOf(area).submit();
    EXPECT_EQ(sent(), std::vector<std::string> { row.sent });
}

// For "501" in 100 to 500, 501 is too large and loses the 5; "01" can only lead to 10 to 19 and
// loses the 0; "1" can still become 100 to 199 and stays. For "13" in 5 to 12, dropping the 1
// leaves 3, which is below 5 and whose completions 30 to 39 are too large, so nothing is left.
// With "^", "1234" spills 1 and then 2, which gives 34 here and 12 in the next field.
INSTANTIATE_TEST_SUITE_P(Keys, TextAreaRangeTyping,
    ::testing::Values(RangeTypingRow { "TheFirstDigitOfATwoDigitMinimumStays", "[10|99]", "1", "1", "_", "KEYB-1" },
        RangeTypingRow { "ATwoDigitMinimumTakesTheWholeNumber", "[10|99]", "15", "15", "_", "KEYB-15" },
        RangeTypingRow { "ALeadingZeroThatCannotReachTheMinimumGoes", "[10|99]", "0", "_", "_", "KEYB-" },
        RangeTypingRow { "ADigitAboveTheMaximumsFirstDigitGoes", "[20|50]", "6", "_", "_", "KEYB-" },
        RangeTypingRow { "ADigitBelowAndTooShortForTheMinimumGoes", "[20|50]", "1", "_", "_", "KEYB-" },
        RangeTypingRow { "AThreeDigitMinimumTakesItsDigitsOneByOne", "[100|500]", "123", "123", "_", "KEYB-123" },
        RangeTypingRow { "ANumberAboveTheMaximumKeepsTheTailThatCan", "[100|500]", "501", "1", "_", "KEYB-1" },
        RangeTypingRow { "AOneDigitMinimumWithATwoDigitMaximum", "[5|12]", "12", "12", "_", "KEYB-12" },
        RangeTypingRow { "ATooLargeTwoDigitNumberLeavesNothing", "[5|12]", "13", "_", "_", "KEYB-" },
        RangeTypingRow { "AFullNumberStillSpillsItsLeadingDigit", "[10|99]^", "123", "23", "1", "KEYB-23" },
        RangeTypingRow { "ASpillAtATwoDigitMinimumTypesOnAtOnce", "[10|99]^", "1234", "34", "12", "KEYB-34" },
        RangeTypingRow { "AZeroMinimumStaysAsItWas", "[0|255]", "256", "56", "_", "KEYB-56" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextAreaMasked, ARangeThatIsNotTheFirstPositionWorks)
{
    TextArea* area = field({ { TextArea::InputMaskText, "00.[0|255].0" } });
    show();
    EXPECT_EQ(shown(area), "__._._");
    type(area, "12");
    type(area, "250");
    EXPECT_EQ(shown(area), "12.250._");
    // Right takes the cursor off the range and over the "." to the last digit, where the 7
    // belongs.
    key(area, TextAreaView::Right);
    type(area, "7");
    EXPECT_EQ(shown(area), "12.250.7");
    viewOf(area).submit();
    EXPECT_EQ(sent(), std::vector<std::string> { "KEYB-12.250.7" });
    setText(area, "34.9.1");
    EXPECT_EQ(shown(area), "34.9.1");
    key(area, TextAreaView::Home);
    // Columns count shown characters, so they depend on the number's length. In "34.9.1" the range
    // begins at column 3 and, with one digit in it, the last position is at column 5.
    key(area, TextAreaView::Right);
    key(area, TextAreaView::Right);
    EXPECT_EQ(viewOf(area).editRect().getColumn(), 3) << "on the range";
    key(area, TextAreaView::Right);
    EXPECT_EQ(viewOf(area).editRect().getColumn(), 5) << "past the range's digit";
    // Backspace steps back over the "." and blanks the 9. On submit the empty range vanishes but
    // both dots remain, which gives "34..1".
    key(area, TextAreaView::Backspace);
    EXPECT_EQ(shown(area), "34._.1");
    viewOf(area).submit();
    EXPECT_EQ(sent(), std::vector<std::string> { "KEYB-34..1" });
}

TEST_F(TextAreaMasked, ANextFieldCharacterMovesTheFocus)
{
    TextArea* first = field({ { TextArea::InputMaskText, "{.}000" } });
    TextArea* second = field({ { TextArea::InputMaskText, "000" } }, 10, 50);
    show();
    focus(first);
    // The braces make "." a next-field character: it moves the focus on and is not entered, so the
    // two open positions stay blank.
    type(first, "1.");
    EXPECT_EQ(shown(first), "1__");
    EXPECT_EQ(second->getCurrentStateIndex(), 1);
    EXPECT_EQ(first->getCurrentStateIndex(), 0);
}

TEST_F(TextAreaMasked, MultiTapCycles2abcAndAPauseKeepsTheCharacter)
{
    TextArea* area = field({ { TextArea::InputMaskText, "aaa" } });
    show();
    std::vector<std::string> seen;
    // Only the first position is recorded. Presses come 100 ms apart, well inside the pause that
    // ends a cycle, so all five work on the same character.
    for (int i = 0; i < 5; ++i) {
        key(area, 952);
        seen.push_back(shown(area).substr(0, 1));
        advance(100);
    }
    EXPECT_EQ(seen, (std::vector<std::string> { "2", "a", "b", "c", "2" }));
    EXPECT_EQ(viewOf(area).getMaskPos(), 0) << "the cursor waits on the character";
    advance(1500);
    EXPECT_EQ(viewOf(area).getMaskPos(), 1) << "a pause of 1.5 s moves on";
    // Two presses give "3" and then "d" on the second position; the different key 954 settles the
    // "d" at once, with no pause, and puts its 4 on the third.
    key(area, 953);
    key(area, 953);
    key(area, 954);
    EXPECT_EQ(shown(area), "2d4") << "another key keeps the previous character";
}

TEST_F(TextAreaMasked, ShiftGivesUpperCaseLettersAndKeepsDigits)
{
    TextArea* area = field({ { TextArea::InputMaskText, "aa" } });
    show();
    key(area, 962);
    EXPECT_TRUE(viewOf(area).getShift());
    // The first press gives the digit, which shift leaves alone; the second gives the key's first
    // letter, in upper case.
    key(area, 955);
    EXPECT_EQ(shown(area), "5_");
    key(area, 955);
    EXPECT_EQ(shown(area), "J_");
}

TEST_F(TextAreaMasked, KeyZeroOffersABlankAtADigitOrBlankAndTypesAtADigit)
{
    TextArea* blank = field({ { TextArea::InputMaskText, "99" } });
    TextArea* digit = field({ { TextArea::InputMaskText, "00" } }, 10, 50);
    show();
    key(blank, 950);
    EXPECT_EQ(shown(blank), "0_");
    // At a "9" position the zero key cycles between "0" and a blank, so the cursor has to wait
    // there. A "0" position allows no blank, leaving nothing to cycle through.
    key(blank, 950);
    EXPECT_EQ(shown(blank), " _");
    EXPECT_EQ(viewOf(blank).getMaskPos(), 0);
    key(digit, 950);
    EXPECT_EQ(shown(digit), "0_");
    EXPECT_EQ(viewOf(digit).getMaskPos(), 1) << "a digit position types at once and moves on";
    key(digit, 952);
    EXPECT_EQ(shown(digit), "02");
}

TEST_F(TextAreaMasked, AFreeTextFieldGetsNineteenPositionsAtItsFirstKeypadKey)
{
    TextArea* area = field();
    show();
    EXPECT_FALSE(area->hasInputMask());
    key(area, 968);
    ASSERT_TRUE(area->hasInputMask());
    EXPECT_EQ(shown(area), std::string(19, '_'));
    key(area, 954);
    // The pause settles the 4 and moves the cursor past it, so 964 is tried behind a finished
    // character.
    advance(1500);
    key(area, 964);
    EXPECT_EQ(shown(area), std::string(19, '_'));
}

TEST_F(TextAreaMasked, KeypadSubmitAndAbortSendTheText)
{
    TextArea* area = field({ { TextArea::InputMaskText, "00" } });
    show();
    key(area, 954);
    key(area, 960);
    EXPECT_EQ(sent(), std::vector<std::string> { "KEYB-4" });
    // The earlier check emptied the list, so the abort is compared alone; the 5 typed here must
    // not show up in it.
    key(area, 955);
    key(area, 963);
    EXPECT_EQ(sent(), std::vector<std::string> { "KEYB-ABORT" });
}

TEST_F(TextAreaMasked, HoldingUpStepsAtOnceAfter2sThenEvery100msAndWraps)
{
    TextArea* area = field({ { TextArea::InputMaskText, "0" } });
    show();
    TextAreaView& view = viewOf(area);
    // Press and release are sent separately, because key() would release at once and the repeat
    // would never start.
    view.userInput(965, 1, GfString());
    EXPECT_EQ(shown(area), "0") << "from the placeholder the first step gives the first digit";
    advance(1990, 10);
    EXPECT_EQ(shown(area), "0");
    advance(10, 10);
    EXPECT_EQ(shown(area), "0") << "the 2 s delay starts the 100 ms steps";
    advance(100, 10);
    EXPECT_EQ(shown(area), "1");
    // Eight steps of 100 ms take the digit from 1 to 9, and the next one wraps it.
    advance(800, 10);
    EXPECT_EQ(shown(area), "9");
    advance(100, 10);
    EXPECT_EQ(shown(area), "0") << "wraps from 9 to 0";
    view.userInput(965, 0, GfString());
    // Five more steps would fall due in this time if the release had not stopped the repeat.
    advance(500, 10);
    EXPECT_EQ(shown(area), "0");
    view.userInput(966, 1, GfString());
    EXPECT_EQ(shown(area), "9") << "down steps back";
    view.userInput(966, 0, GfString());
}

} // namespace
