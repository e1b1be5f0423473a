// Input masks: what a mask text parses into (tables of masks, malformed ones
// included), the character classes and categories of each position type,
// and the range's digit count.
#include "ui/widgets/InputMask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A token as "<type>", a literal's character after a quote, a range's
// bounds in brackets, "^" for upper case and "v" for lower case.
std::string describe(const InputMask& mask)
{
    // Tokens are joined by single blanks and the closing end token is written too, so an empty
    // mask reads "0" and ">LL" reads "5^ 5^ 0".
    std::string out;
    for (uint16_t i = 0; i < mask.count(); ++i) {
        const InputMaskToken& token = *mask.getToken(i);
        if (!out.empty())
            out += ' ';
        out += std::to_string(token.type);
        if (token.type == InputMaskToken::Literal)
            out += std::string("'") + static_cast<char>(token.value);
        if (token.type == InputMaskToken::Range)
            out += "[" + std::to_string(token.value) + "|" + std::to_string(token.maximum) + "]";
        if (token.caseMode == InputMaskToken::Upper)
            out += '^';
        if (token.caseMode == InputMaskToken::Lower)
            out += 'v';
    }
    return out;
}

// The next-field characters and the overflow flag belong to the mask as a whole, so they are
// compared beside the token list and not within it.
struct MaskRow {
    const char* name;
    const char* text;
    const char* tokens;
    const char* nextFieldChars;
    bool overflow;
};

class MaskParse : public ::testing::TestWithParam<MaskRow> { };

TEST_P(MaskParse, GivesItsTokens)
{
    const MaskRow& row = GetParam();
    InputMask mask(row.text);
    EXPECT_EQ(describe(mask), row.tokens);
    const GfWideString& chars = mask.getNextFieldChars();
    EXPECT_EQ(std::string(chars.begin(), chars.end()), row.nextFieldChars);
    EXPECT_EQ(mask.getOverflow(), row.overflow);
    // count() includes the end token, so even an empty text has a last token to look at.
    EXPECT_EQ(mask.getToken(mask.count() - 1)->type, InputMaskToken::End) << "the end token closes every mask";
}

// One row traced: in "{.}[0|255]^" the braces add "." to the next-field characters and no token,
// the brackets give one range token with both bounds, and "^" only sets the overflow flag.
// Malformed groups do not fail the parse: brackets without a bar or without a close become
// literals character by character, and an open brace takes everything to the end of the text.
INSTANTIATE_TEST_SUITE_P(Masks, MaskParse,
    ::testing::Values(MaskRow { "EveryPositionLetter", "09#HL?Aa&C", "1 2 3 4 5 6 7 8 9 10 0", "", false },
        MaskRow { "Telephone", "(999) 000-0000", "11'( 2 2 2 11') 11'  1 1 1 11'- 1 1 1 1 0", "", false },
        MaskRow { "UpperCaseLetters", ">LL", "5^ 5^ 0", "", false },
        MaskRow { "LowerAfterUpperKeepsTheEarlier", ">L<L", "5^ 5v 0", "", false },
        MaskRow { "EscapedDigitIsALiteral", "\\0", "11'0 0", "", false },
        MaskRow { "OtherCharactersAreLiterals", "1x.", "11'1 11'x 11'. 0", "", false },
        MaskRow { "RangeWithNextFieldAndOverflow", "{.}[0|255]^", "12[0|255] 0", ".", true },
        MaskRow { "RangeBoundsAsStrtolReadsThem", "[ -5| +12]", "12[-5|12] 0", "", false },
        MaskRow { "EmptyNextFieldGroupsAddNothing", "{}{ab}{c}0", "1 0", "abc", false },
        MaskRow { "TrailingBackslashEndsTheMask", "00\\", "1 1 0", "", false },
        MaskRow { "OpenBraceTakesTheRest", "0{.,", "1 0", ".,", false },
        MaskRow { "BracketWithoutBarIsALiteral", "[12]0", "11'[ 11'1 11'2 11'] 1 0", "", false },
        MaskRow { "BracketWithoutCloseIsALiteral", "[1|2", "11'[ 11'1 11'| 11'2 0", "", false },
        MaskRow { "EmptyText", "", "0", "", false }),
    [](const auto& info) { return std::string(info.param.name); });

// A position type with characters it must take and characters it must refuse. The categories are
// four flags in the order letters, digits, punctuation, blank, so "0101" means digits and blanks.
struct ClassRow {
    const char* name;
    char mask;
    const char* accepted;
    const char* refused;
    const char* categories; // letters digits punctuation blank as 0/1
    char placeholder;
};

class MaskClasses : public ::testing::TestWithParam<ClassRow> { };

TEST_P(MaskClasses, AcceptTheirCharacters)
{
    const ClassRow& row = GetParam();
    // The class character alone forms the mask text, so the token under test is at index 0 and the
    // end token follows it.
    const char text[2] = { row.mask, '\0' };
    InputMask mask(text);
    const InputMaskToken& token = *mask.getToken(0);
    for (const char* c = row.accepted; *c != '\0'; ++c)
        EXPECT_TRUE(token.isValidChar(static_cast<unsigned char>(*c))) << "'" << *c << "'";
    for (const char* c = row.refused; *c != '\0'; ++c)
        EXPECT_FALSE(token.isValidChar(static_cast<unsigned char>(*c))) << "'" << *c << "'";
    const std::string categories = std::string(token.acceptsLetters() ? "1" : "0") + (token.acceptsDigits() ? "1" : "0")
        + (token.acceptsPunctuation() ? "1" : "0") + (token.acceptsSpace() ? "1" : "0");
    EXPECT_EQ(categories, row.categories);
    EXPECT_EQ(token.placeholder(), row.placeholder);
}

// The categories are answered apart from isValidChar() and need not agree with it: '&' takes a
// blank as a character but reports no blank category. A literal takes just its own character and
// reports no category at all.
INSTANTIATE_TEST_SUITE_P(Types, MaskClasses,
    ::testing::Values(ClassRow { "Digit", '0', "0189", " a+-", "0100", '0' },
        ClassRow { "DigitOrBlank", '9', "09 ", "a+", "0101", '0' },
        ClassRow { "Signed", '#', "09 +-", "a*", "0111", '0' }, ClassRow { "Hex", 'H', "09afAF", "gG ", "1100", '0' },
        ClassRow { "Letter", 'L', "azAZ", "0 _", "1000", 'A' },
        ClassRow { "LetterOrBlank", '?', "aZ ", "0_", "1001", 'A' },
        ClassRow { "Alphanumeric", 'A', "a0Z9", " _", "1100", 'A' },
        ClassRow { "AlphanumericOrBlank", 'a', "a0 ", "_-", "1101", 'A' },
        ClassRow { "AnyButItsBlankCategory", '&', "a0 _~", "", "1110", 'A' },
        ClassRow { "Any", 'C', "a0 _~", "", "1111", 'A' }, ClassRow { "Literal", '-', "-", "0a ", "0000", '0' }),
    [](const auto& info) { return std::string(info.param.name); });

// The count follows the upper bound: 12 has two digits and 255 has three, while an upper bound of
// 0 gives a count of 0 and not 1. The token belongs to a temporary mask, which lives to the end of
// the statement, so the pointer must not be kept beyond it.
TEST(InputMaskRange, DigitCountBoundsTheDigits)
{
    EXPECT_EQ(InputMask("[5|12]").getToken(0)->digitCount(), 2);
    EXPECT_EQ(InputMask("[0|255]").getToken(0)->digitCount(), 3);
    EXPECT_EQ(InputMask("[0|0]").getToken(0)->digitCount(), 0);
    EXPECT_TRUE(InputMask("[0|9]").getToken(0)->isValidChar('7'));
}

// "L0" has three tokens with the end token, so index 3 is the first one past the end. It gives the
// very same object as index 0, not null, so a caller can always dereference the result but cannot
// use it to detect the end.
TEST(InputMaskTokens, AnIndexPastTheEndGivesTheFirstToken)
{
    InputMask mask("L0");
    EXPECT_EQ(mask.count(), 3);
    EXPECT_EQ(mask.getToken(1)->type, InputMaskToken::Digit);
    EXPECT_EQ(mask.getToken(3), mask.getToken(0));
    EXPECT_EQ(mask.getToken(1000)->type, InputMaskToken::Letter);
}

} // namespace
