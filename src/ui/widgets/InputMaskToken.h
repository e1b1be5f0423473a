// One position of an input mask: what a text field accepts at that place (a
// digit, a letter, either, any character, one fixed literal character, or a
// decimal number within bounds), how it changes the case of what is typed,
// and whether the position holds a character now (kept by the field's view).
#pragma once

#include <cstdint>

class InputMaskToken {
public:
    enum Type : uint32_t {
        End = 0,
        Digit = 1,
        DigitOrBlank = 2,
        Signed = 3,
        Hex = 4,
        Letter = 5,
        LetterOrBlank = 6,
        Alphanumeric = 7,
        AlphanumericOrBlank = 8,
        AnyNoBlank = 9,
        Any = 10,
        Literal = 11,
        Range = 12
    };
    enum CaseMode : uint32_t { AsTyped = 0, Upper = 1, Lower = 2 };

    InputMaskToken(uint32_t type, uint32_t caseMode, int32_t value, int32_t maximum = 0)
        : type(type)
        , caseMode(caseMode)
        , value(value)
        , maximum(maximum)
    {
    }

    // Decimal digits of the range maximum; 0 when it is below 1.
    int digitCount() const;
    bool acceptsLetters() const;
    bool acceptsDigits() const;
    bool acceptsPunctuation() const;
    bool acceptsSpace() const;
    // Whether c may stand at this position.
    bool isValidChar(uint32_t c) const;
    // What a character search returns when no character fits.
    char placeholder() const;

    uint32_t type;
    uint32_t caseMode;
    bool empty = false;
    // Characters the field shows for the position (the view keeps it): a
    // range shows its digits, or one "_" while empty.
    int32_t width = 1;
    // Types 1-11: the mask character or the literal; type 12: the minimum.
    int32_t value;
    int32_t maximum;
};
