// Editing through the field's input mask: one character per position, "_"
// for an empty one, the literal's character for a literal; a range position
// shows the digits of its number. The cursor's column is the display column
// of the current position, which counts the digits of the filled ranges
// before it, so a range works at any place of the mask.
#include "ui/views/TextAreaView.h"

#include "base/Logger.h"
#include "ui/views/GfEditRect.h"
#include "ui/views/PageView.h"
#include "ui/widgets/InputMask.h"
#include "ui/widgets/TextArea.h"

#include <cctype>
#include <cstdint>

namespace {

constexpr wchar_t c_placeholder = L'_';

bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

wchar_t withCase(wchar_t c, uint32_t mode)
{
    // std::toupper and std::tolower are defined only for EOF and the values of an unsigned char,
    // so wider characters must not reach them; anything past ASCII stays as typed.
    if (c > 0x7F)
        return c;
    if (mode == InputMaskToken::Upper)
        return static_cast<wchar_t>(std::toupper(static_cast<int>(c)));
    if (mode == InputMaskToken::Lower)
        return static_cast<wchar_t>(std::tolower(static_cast<int>(c)));
    return c;
}

// Whether the digits typed so far into a range can still become a number
// within its bounds: the digits themselves, or they followed by as many
// more as the maximum's digit count leaves room for. So "1" stands in
// "[10|99]", on its way to 10-19, where "0" (at most 9) does not.
bool canBecomeInRange(const GfWideString& field, const InputMaskToken& token)
{
    const auto digits = static_cast<std::size_t>(token.digitCount());
    if (field.empty() || field.size() > digits)
        return false;
    int64_t prefix = 0;
    for (wchar_t c : field) {
        if (!isDigit(c))
            return false;
        prefix = prefix * 10 + (c - L'0');
    }
    int64_t scale = 1;
    // Each round allows one more digit and compares the span the number could then have with the
    // bounds. For "4" in [10|99] the first round tests 4 to 4 and misses, the second 40 to 49 and
    // overlaps. For "2" in [150|199] the spans 2 to 2, 20 to 29 and 200 to 299 miss, so the answer
    // is false.
    for (std::size_t more = 0; field.size() + more <= digits; ++more, scale *= 10) {
        const int64_t lowest = prefix * scale;
        const int64_t highest = lowest + scale - 1;
        if (highest >= token.value && lowest <= token.maximum)
            return true;
    }
    return false;
}

} // namespace

InputMaskToken* TextAreaView::tokenAt(uint32_t index) const
{
    InputMask* mask = m_textArea->getInputMask();
    return mask != nullptr && index < mask->count() ? mask->getToken(index) : nullptr;
}

uint16_t TextAreaView::tokenCount() const
{
    InputMask* mask = m_textArea->getInputMask();
    return mask != nullptr ? mask->count() : 0;
}

// Sums the widths of the positions before index, so it is right only while each token's width
// matches its characters in the display. A range showing "12" and a literal "/" before index give
// 2 + 1 = column 3. An index past the last token gives the sum over the whole mask.
int TextAreaView::columnOf(uint32_t index) const
{
    int column = 0;
    for (uint32_t i = 0; i < index && i < tokenCount(); ++i) {
        const InputMaskToken* token = tokenAt(i);
        column += token->type == InputMaskToken::End ? 0 : token->width;
    }
    return column;
}

void TextAreaView::placeCursor()
{
    m_editRect->setCursor(columnOf(m_maskPos), 0);
}

void TextAreaView::firstPosition()
{
    m_maskPos = 0;
    const uint16_t count = tokenCount();
    if (count == 0) {
        m_editRect->setCursor(0, 0);
        return;
    }
    // Stops at the last token even if that is a literal, so a mask of nothing but literals keeps
    // m_maskPos inside it.
    while (m_maskPos + 1 < count && tokenAt(m_maskPos)->type == InputMaskToken::Literal)
        ++m_maskPos;
    placeCursor();
}

// Steps back over trailing literals, at most to 0. An End token is not a literal, so the position
// may rest on it; acceptChar() refuses input there.
void TextAreaView::lastPosition()
{
    const uint16_t count = tokenCount();
    m_maskPos = count > 0 ? static_cast<uint16_t>(count - 1) : 0;
    while (m_maskPos != 0 && tokenAt(m_maskPos) != nullptr && tokenAt(m_maskPos)->type == InputMaskToken::Literal)
        --m_maskPos;
    placeCursor();
}

void TextAreaView::nextPosition()
{
    const uint16_t count = tokenCount();
    const uint16_t maximum = m_textArea->getMaxLength();
    // Once the position equals a non-zero maximum length it does not step on, though the literal
    // skip below still applies.
    if (maximum == 0 || m_maskPos < maximum)
        ++m_maskPos;
    while (m_maskPos < count && tokenAt(m_maskPos)->type == InputMaskToken::Literal)
        ++m_maskPos;
    if (m_maskPos >= count) {
        lastPosition();
        return;
    }
    placeCursor();
}

void TextAreaView::prevPosition()
{
    if (m_maskPos == 0)
        return;
    --m_maskPos;
    while (m_maskPos > 0 && tokenAt(m_maskPos)->type == InputMaskToken::Literal)
        --m_maskPos;
    // Position 0 may itself be a literal, so firstPosition() goes forward again: with "(" at 0 and
    // a digit position at 1, stepping back from 1 reaches 0 and ends at 1.
    if (m_maskPos == 0) {
        firstPosition();
        return;
    }
    placeCursor();
}

// Besides testing the character against the current position, this handles the next-field
// character: it asks for the focus to move and is refused as text, even where the mask would take
// it or no page exists.
bool TextAreaView::acceptChar(uint32_t c)
{
    InputMask* mask = m_textArea->getInputMask();
    if (mask == nullptr)
        return true;
    if (mask->isNextFieldChar(c)) {
        if (PageView* page = pageView())
            later([page] { page->focusNext(); });
        m_repeatAllowed = false;
        return false;
    }
    const InputMaskToken* token = tokenAt(m_maskPos);
    if (token == nullptr || token->type == InputMaskToken::End)
        return false;
    return token->isValidChar(c);
}

// Turns the position into one placeholder, however many digits a range shows there: "42/" with the
// range current becomes "_/". The replacement needs the old width, so the width is reset only
// after it.
void TextAreaView::blankPosition(InputMaskToken& token)
{
    const int column = columnOf(m_maskPos);
    GfWideString text = m_editRect->getText();
    const auto at = static_cast<std::size_t>(column);
    if (at < text.size()) {
        text.replace(at, static_cast<std::size_t>(std::max(token.width, 1)), 1, c_placeholder);
        m_editRect->setText(text);
    }
    token.width = 1;
    token.empty = true;
    placeCursor();
}

// Rebuilds the display, widths and empty flags from the text of state 0, or from no text when
// fromModel is false, which clears the field. i is the next unread source character; at the first
// one that does not fit it jumps to the end, so later positions come out empty. For digit, literal
// "-", digit and the source "12", with no length limit, the display is "1-_".
void TextAreaView::applyMaskLocked(bool fromModel)
{
    InputMask* mask = m_textArea->getInputMask();
    if (mask == nullptr)
        return;
    firstPosition();
    GfWideString display;
    GfWideString source;
    if (fromModel)
        if (const State* first = m_textArea->getState(0))
            source = first->getText();
    std::size_t i = 0;
    bool filled = false;
    const uint16_t maximum = m_textArea->getMaxLength();
    for (uint16_t n = 0; n < mask->count(); ++n) {
        InputMaskToken& token = *mask->getToken(n);
        token.width = 1;
        switch (token.type) {
        case InputMaskToken::End:
            token.width = 0;
            break;
        case InputMaskToken::Literal:
            if (i < source.size() && source[i] == static_cast<wchar_t>(token.value)) {
                token.empty = false;
                filled = true;
                ++i;
            } else {
                // A source without the literals is not this mask's text.
                i = source.size();
            }
            display.push_back(static_cast<wchar_t>(token.value));
            break;
        case InputMaskToken::Range: {
            if (i >= source.size()) {
                display.push_back(c_placeholder);
                token.empty = true;
                break;
            }
            const int digits = token.digitCount();
            long number = 0;
            int taken = 0;
            bool good = false;
            // Digits are taken until the number leaves the range after having been inside it. In
            // [10|99] "42" passes through 4, still outside, to 42. In [0|25] "31" stops at 3,
            // because 31 is too large, and the "1" is left for the next position; taken does not
            // count it.
            for (std::size_t j = i; taken < digits && j < source.size() && isDigit(source[j]); ++j) {
                number = number * 10 + (source[j] - L'0');
                const bool inside = number >= token.value && number <= token.maximum;
                if (inside) {
                    good = true;
                } else if (good) {
                    number /= 10;
                    break;
                }
                ++taken;
            }
            if (good) {
                display.append(source, i, static_cast<std::size_t>(taken));
                i += static_cast<std::size_t>(taken);
                token.width = taken;
                token.empty = false;
                filled = true;
                nextPosition();
            } else {
                display.push_back(c_placeholder);
                token.empty = true;
                i = source.size();
            }
            break;
        }
        default:
            if (i < source.size()) {
                if (token.isValidChar(static_cast<uint32_t>(source[i]))) {
                    display.push_back(source[i]);
                    token.empty = false;
                    filled = true;
                    ++i;
                    nextPosition();
                } else {
                    display.push_back(c_placeholder);
                    token.empty = true;
                    i = source.size();
                }
            } else if (maximum != 0 && (display.size() >= maximum || display.size() >= mask->count())) {
                // The display has reached its limit, so this position gets no character and no
                // column. With a maximum of 3 and five empty digit positions the display is "___"
                // and the last two have width 0.
                token.width = 0;
                token.empty = true;
            } else {
                display.push_back(c_placeholder);
                token.empty = true;
            }
            break;
        }
    }
    const uint16_t position = m_maskPos;
    m_editRect->setText(display);
    m_maskPos = position;
    placeCursor();
    if (!filled)
        firstPosition();
}

// Edits the number as a string: the character goes in at the cursor, then leading digits are
// dropped until the rest can still become a number in range. In [1|12], 5 typed after "1" gives
// "15", so "1" is dropped and "5" stays. In [10|99], 0 typed into an empty range is dropped and
// the placeholder returns. The position does not advance afterwards.
void TextAreaView::typeIntoRange(InputMaskToken& token, wchar_t c)
{
    const int column = columnOf(m_maskPos);
    GfWideString text = m_editRect->getText();
    const auto start = static_cast<std::size_t>(column);
    if (start > text.size())
        return;
    GfWideString field = text.substr(start, static_cast<std::size_t>(std::max(token.width, 0)));
    // The cursor inside the field, as a count of its characters before it.
    auto offset = static_cast<std::size_t>(std::clamp(m_editRect->getColumn() - column, 0, token.width));
    if (hasRoom() || (!field.empty() && field[0] == c_placeholder)) {
        if (!field.empty() && field[0] == c_placeholder) {
            field[0] = c;
            offset = 1;
        } else {
            field.insert(std::min(offset, field.size()), 1, c);
            ++offset;
        }
        token.empty = false;
    }
    InputMask* mask = m_textArea->getInputMask();
    while (!field.empty() && !canBecomeInRange(field, token)) {
        // With overflow on, each dropped digit is passed to the next focus view as typed input.
        // spill holds its own copy because field loses the digit just below, and the test against
        // self keeps it from returning here.
        if (mask->getOverflow() && field[0] != c_placeholder) {
            PageView* page = pageView();
            const GfString spill(1, static_cast<char>(field[0]));
            if (page != nullptr)
                later([page, self = this, spill] {
                    if (View* next = page->nextFocusView(self); next != nullptr && next != self)
                        next->userInput(Character, 1, spill);
                });
        }
        field.erase(0, 1);
        offset = offset > 0 ? offset - 1 : 0;
    }
    if (field.empty()) {
        field.push_back(c_placeholder);
        token.empty = true;
        offset = 0;
    }
    // The old width still tells how many characters to replace, so token.width must not be updated
    // before this line.
    text.replace(start, static_cast<std::size_t>(std::max(token.width, 0)), field);
    token.width = static_cast<int32_t>(field.size());
    m_editRect->setText(text);
    m_editRect->setCursor(column + static_cast<int>(std::min(offset, field.size())), 0);
}

void TextAreaView::handleMaskedKey(uint32_t channel, const GfWideString& text)
{
    InputMask* mask = m_textArea->getInputMask();
    if (mask == nullptr)
        return;
    switch (channel) {
    case Character: {
        if (text.empty()) {
            m_repeatAllowed = false;
            return;
        }
        const wchar_t typed = text[0];
        if (!acceptChar(static_cast<uint32_t>(typed))) {
            m_repeatAllowed = false;
            return;
        }
        InputMaskToken& token = *tokenAt(m_maskPos);
        const wchar_t c = withCase(typed, token.caseMode);
        if (token.type == InputMaskToken::Range) {
            typeIntoRange(token, c);
        } else if (m_editRect->overwrite(GfWideString(1, c))) {
            token.empty = false;
            nextPosition();
        }
        return;
    }
    case Blank:
        if (acceptChar(' ') && m_editRect->overwrite(GfWideString(L" "))) {
            // A typed space is content: extractText() returns it and does not count the position
            // as blank. The flag is set before nextPosition() changes m_maskPos.
            tokenAt(m_maskPos)->empty = false;
            nextPosition();
        } else {
            m_repeatAllowed = false;
        }
        return;
    case Enter:
        if (m_textArea->isSingleLine())
            submitLocked();
        return;
    case Left:
        prevPosition();
        return;
    case Right:
        nextPosition();
        return;
    case Backspace: {
        InputMaskToken* here = tokenAt(m_maskPos);
        if (here != nullptr && here->type == InputMaskToken::Range && !here->empty
            && m_editRect->getColumn() > columnOf(m_maskPos)) {
            // Inside a number: its digit before the cursor goes.
            const int column = m_editRect->getColumn();
            m_editRect->backspace();
            if (--here->width == 0)
                blankPosition(*here);
            else
                m_editRect->setCursor(column - 1, 0);
            return;
        }
        if (m_maskPos == 0)
            return;
        // prevPosition() skips literals, so they stay: with "12/_" and the cursor on "_", the
        // range before the "/" is blanked and "_/_" remains.
        prevPosition();
        blankPosition(*tokenAt(m_maskPos));
        return;
    }
    case Delete:
        if (InputMaskToken* here = tokenAt(m_maskPos);
            here != nullptr && here->type != InputMaskToken::End && here->type != InputMaskToken::Literal)
            blankPosition(*here);
        return;
    case Clear:
        applyMaskLocked(false);
        return;
    case Home:
        firstPosition();
        return;
    case End:
        lastPosition();
        return;
    default:
        return;
    }
}

// Walks the display by the token widths, leaving out and counting the empty positions, even those
// of width 0. Emptiness comes from the token's flag, not from the character shown. Literals are
// kept, since applyMaskLocked() expects them in its source. Digit, "-", digit showing "1-_" gives
// "1-" and one blank.
GfWideString TextAreaView::extractText(const GfWideString& display, int* emptyCount) const
{
    int blanks = 0;
    GfWideString out;
    InputMask* mask = m_textArea->getInputMask();
    if (mask == nullptr) {
        if (emptyCount != nullptr)
            *emptyCount = 0;
        return display;
    }
    std::size_t d = 0;
    for (uint16_t n = 0; n < mask->count(); ++n) {
        const InputMaskToken& token = *mask->getToken(n);
        if (token.type == InputMaskToken::End)
            break;
        const auto width = static_cast<std::size_t>(std::max(token.width, 0));
        if (token.type == InputMaskToken::Literal) {
            if (d < display.size())
                out.push_back(display[d]);
        } else if (token.empty) {
            ++blanks;
        } else if (d < display.size()) {
            out.append(display, d, width);
        }
        d += width;
    }
    if (emptyCount != nullptr)
        *emptyCount = blanks;
    return out;
}
