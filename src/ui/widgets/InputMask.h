// The parsed form of a text field's input mask: one token per position, in
// mask order, ending with an end token. Mask syntax: 0 digit, 9 digit or
// blank, # digit, blank, + or -, H hexadecimal digit, L letter, ? letter or
// blank, A letter or digit, a letter, digit or blank, & and C any character,
// \x the literal x, > and < upper and lower case from here on, ^ a full
// number spills its leading digit into the next field, {...} characters
// that move on to the next field, [min|max] a decimal number within bounds;
// every other character is a literal.
//
// Built once from the text and replaced whole, never edited; the view keeps
// each token's empty flag.
#pragma once

#include "base/GfString.h"
#include "ui/widgets/InputMaskToken.h"

#include <cstdint>
#include <vector>

class InputMask {
public:
    // Parsing never reads past the text: a trailing "\", a "{" without "}"
    // and a "[" without "|" and "]" end or shorten the mask, never fail.
    explicit InputMask(const char* text);

    // Index 0 and any index past the last give the first token.
    InputMaskToken* getToken(uint32_t index);
    const InputMaskToken* getToken(uint32_t index) const;
    // Tokens, the end token included.
    uint16_t count() const { return static_cast<uint16_t>(m_tokens.size()); }
    void append(const InputMaskToken& token) { m_tokens.push_back(token); }

    const GfWideString& getNextFieldChars() const { return m_nextFieldChars; }
    bool isNextFieldChar(uint32_t c) const;
    bool getOverflow() const { return m_overflow; }

private:
    // A range "[min|max]" starting at text[at]; the index after it, or 0
    // when the text holds no complete range there.
    std::size_t parseRange(const GfString& text, std::size_t at, uint32_t caseMode);

    std::vector<InputMaskToken> m_tokens;
    GfWideString m_nextFieldChars;
    bool m_overflow = false;
};
