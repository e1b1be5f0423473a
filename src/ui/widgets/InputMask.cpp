/*
 * Turns the text of an input mask into tokens in one pass from left to right. The constructor
 * carries the current case mode along and stamps it on each position it adds, while next-field
 * characters and the overflow mark are kept beside the tokens. A closing end token is added last,
 * so the list is never empty and the lookups can fall back on index 0.
 */
#include "ui/widgets/InputMask.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The order must match InputMaskToken::Type from Digit on, since a character's index plus Digit is
// its type: H at index 3 becomes 4, Hex.
constexpr const char* c_positions = "09#HL?Aa&C";

// Saturates instead of wrapping: "99999999999" gives 2147483647. Text without a leading number
// gives 0.
int32_t clampedNumber(const char* start)
{
    const long value = std::strtol(start, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

} // namespace

InputMask::InputMask(const char* source)
{
    const GfString text(source != nullptr ? source : "");
    uint32_t caseMode = InputMaskToken::AsTyped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // strchr also finds the terminating zero of c_positions, so a zero character has to be
        // ruled out separately.
        if (const char* at = std::strchr(c_positions, c); at != nullptr && c != '\0') {
            const auto type = static_cast<uint32_t>(at - c_positions) + InputMaskToken::Digit;
            m_tokens.emplace_back(type, caseMode, static_cast<unsigned char>(c));
        } else if (c == '>') {
            caseMode = InputMaskToken::Upper;
        } else if (c == '<') {
            caseMode = InputMaskToken::Lower;
        } else if (c == '\\') {
            // The escaped character is consumed here and never reaches the tests above, so "\0" is
            // a literal 0 and not a digit position.
            if (i + 1 < text.size()) {
                ++i;
                m_tokens.emplace_back(InputMaskToken::Literal, caseMode, static_cast<unsigned char>(text[i]));
            }
        } else if (c == '^') {
            m_overflow = true;
        } else if (c == '{') {
            std::size_t end = text.find('}', i + 1);
            if (end == GfString::npos)
                end = text.size();
            for (std::size_t j = i + 1; j < end; ++j)
                m_nextFieldChars.push_back(static_cast<wchar_t>(static_cast<unsigned char>(text[j])));
            // The loop's own increment then steps over the closing brace.
            i = end;
        } else if (c == '[') {
            // 0 can mean failure because a complete range ends at index 3 or later. On success,
            // after - 1 lets the loop's increment land on the character behind the bracket.
            const std::size_t after = parseRange(text, i, caseMode);
            if (after != 0)
                i = after - 1;
            else
                m_tokens.emplace_back(InputMaskToken::Literal, caseMode, static_cast<unsigned char>(c));
        } else {
            m_tokens.emplace_back(InputMaskToken::Literal, caseMode, static_cast<unsigned char>(c));
        }
    }
    m_tokens.emplace_back(InputMaskToken::End, InputMaskToken::AsTyped, 0);
}

std::size_t InputMask::parseRange(const GfString& text, std::size_t at, uint32_t caseMode)
{
    const std::size_t bar = text.find('|', at + 1);
    if (bar == GfString::npos)
        return 0;
    // For "[1|31]" at index 0 the bar is at 2 and the bracket at 5; the token gets 1 and 31, and 6
    // is returned.
    const std::size_t close = text.find(']', bar + 1);
    if (close == GfString::npos)
        return 0;
    // strtol stops at the first character that is no part of a number, so
    // the bar and the bracket bound both reads.
    const int32_t minimum = clampedNumber(text.c_str() + at + 1);
    const int32_t maximum = clampedNumber(text.c_str() + bar + 1);
    m_tokens.emplace_back(InputMaskToken::Range, caseMode, minimum, maximum);
    return close + 1;
}

// The pointer leads into the vector, so it holds only until append adds a token.
InputMaskToken* InputMask::getToken(uint32_t index)
{
    return &m_tokens[index < m_tokens.size() ? index : 0];
}

const InputMaskToken* InputMask::getToken(uint32_t index) const
{
    return &m_tokens[index < m_tokens.size() ? index : 0];
}

bool InputMask::isNextFieldChar(uint32_t c) const
{
    return c != 0 && m_nextFieldChars.find(static_cast<wchar_t>(c)) != GfWideString::npos;
}
