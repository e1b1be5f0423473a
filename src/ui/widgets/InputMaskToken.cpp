/*
 * Decides which characters fit a mask position, in two degrees of detail. The category queries
 * look up a table row by token type and tell which broad kinds of character a position takes;
 * isValidChar judges one character exactly. Both depend on the numbering of the token types, so a
 * new type needs a row in the table as well as a case in the switch.
 */
#include "ui/widgets/InputMaskToken.h"

#include <iterator>

namespace {

bool isDigit(uint32_t c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(uint32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isHex(uint32_t c)
{
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The category columns, by type: letters, digits, punctuation, blank.
struct Categories {
    bool letters, digits, punctuation, blank;
};
// Indexed by type, so the rows must stay in the order of the enum. The columns are coarser than
// isValidChar: H has letters set, yet G is refused there.
constexpr Categories c_categories[] = {
    { false, false, false, false }, // end
    { false, true, false, false }, // 0
    { false, true, false, true }, // 9
    { false, true, true, true }, // #
    { true, true, false, false }, // H
    { true, false, false, false }, // L
    { true, false, false, true }, // ?
    { true, true, false, false }, // A
    { true, true, false, true }, // a
    { true, true, true, false }, // &
    { true, true, true, true }, // C
    { false, false, false, false }, // literal
    { false, true, false, false }, // range
};

// An unknown type gets the end row, which accepts nothing.
const Categories& categoriesOf(uint32_t type)
{
    return type < std::size(c_categories) ? c_categories[type] : c_categories[0];
}

} // namespace

int InputMaskToken::digitCount() const
{
    int count = 0;
    // For a maximum of 31 the rest runs 31, 3, 0, which counts 2 digits.
    for (int64_t rest = maximum; rest >= 1; rest /= 10)
        ++count;
    return count;
}

bool InputMaskToken::acceptsLetters() const
{
    return categoriesOf(type).letters;
}

bool InputMaskToken::acceptsDigits() const
{
    return categoriesOf(type).digits;
}

bool InputMaskToken::acceptsPunctuation() const
{
    return categoriesOf(type).punctuation;
}

bool InputMaskToken::acceptsSpace() const
{
    return categoriesOf(type).blank;
}

bool InputMaskToken::isValidChar(uint32_t c) const
{
    switch (type) {
    case Digit:
    // A range checks single digits here; its minimum and maximum play no part in this test.
    case Range:
        return isDigit(c);
    case DigitOrBlank:
        return isDigit(c) || c == ' ';
    case Signed:
        return isDigit(c) || c == ' ' || c == '+' || c == '-';
    case Hex:
        return isHex(c);
    case Letter:
        return isLetter(c);
    case LetterOrBlank:
        return isLetter(c) || c == ' ';
    case Alphanumeric:
        return isLetter(c) || isDigit(c);
    case AlphanumericOrBlank:
        return isLetter(c) || isDigit(c) || c == ' ';
    case AnyNoBlank:
    case Any:
        return true;
    case Literal:
        return c == static_cast<uint32_t>(value);
    default:
        return false;
    }
}

char InputMaskToken::placeholder() const
{
    // Relies on Letter to Any being consecutive types. Hex lies before Letter and so gives '0', as
    // do literals and ranges.
    return type >= Letter && type <= Any ? 'A' : '0';
}
