// The panel keypad's keys (channels 950-969) and the scroll keys' character
// stepping. A digit key types its digit at once where only digits fit;
// elsewhere the same key pressed again within 1.5 s cycles through its digit
// and letters under the cursor (multi-tap), and a pause or another key keeps
// the character and moves on. Keypad entry always goes through a mask: a
// free-text field gets 19 positions of letters, digits or blanks at its
// first keypad key.
#include "ui/views/TextAreaView.h"

#include "base/Logger.h"
#include "settings/LocalInfo.h"
#include "ui/panel/KeyboardRouter.h"
#include "ui/panel/Page.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/panel/Popup.h"
#include "ui/views/GfEditRect.h"
#include "ui/views/ViewPanelInterface.h"
#include "ui/widgets/InputMask.h"
#include "ui/widgets/TextArea.h"

#include <cctype>

namespace {

constexpr const char* c_keypadMask = "aaaaaaaaaaaaaaaaaaa";
constexpr const char* c_digitWords[]
    = { "Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine" };
// Indexed by digit: 0 and 1 have no letters. The letters are lower case here, and
// handleExternalKey raises them when shift is on.
constexpr const char* c_letters[] = { "", "", "abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz" };
// Start of the ring of codes that stepChar walks, which runs from 0x20 to 0x7F, 96 in all.
constexpr uint32_t c_firstChar = 0x20;
constexpr uint32_t c_charCount = 96;

enum KeypadKey : uint32_t {
    // The ten digit channels must stay consecutive, because a digit is worked out as the channel
    // minus Digit0.
    Digit0 = 950,
    Digit9 = 959,
    KeySubmit = 960,
    KeyEnter = 961,
    KeyShift = 962,
    KeyAbort = 963,
    KeyBackspace = 964,
    KeyUp = 965,
    KeyDown = 966,
    KeyLeft = 967,
    KeyRight = 968,
    KeySelect = 969
};

} // namespace

// Finds the character at the current mask position by its display column, after leaving out
// characters of 256 and above. Past the end it gives 0, which multi-tap treats as no match and
// stepChar as outside its ring.
wchar_t TextAreaView::charUnderCursor() const
{
    const GfWideString& text = m_editRect->getText();
    GfWideString narrow;
    for (wchar_t c : text)
        if (static_cast<uint32_t>(c) < 256)
            narrow.push_back(c);
    const auto at = static_cast<std::size_t>(columnOf(m_maskPos));
    return at < narrow.size() ? narrow[at] : L'\0';
}

// Gives the characters a digit key can produce at the current position, in tapping order: digit,
// blank, letters. Where everything is accepted, 952 gives "2abc" and 950 gives "0 ". A position
// that takes only letters gives an empty string for 951, and the key then types nothing.
GfString TextAreaView::converNumericKeyToString(uint32_t channel) const
{
    const InputMaskToken* token = tokenAt(m_maskPos);
    const bool letters = token == nullptr || token->acceptsLetters();
    const bool digits = token == nullptr || token->acceptsDigits();
    const bool blank = token == nullptr || token->acceptsSpace();
    Logger::Instance()->Print("TextAreaView::converNumericKeyToString type=%u", token != nullptr ? token->type : 0);
    // The subtraction is unsigned, so a channel below Digit0 wraps to a large number and is
    // refused by the same test as one above 959.
    const uint32_t key = channel - Digit0;
    if (key > 9)
        return GfString();
    Logger::Instance()->Print("TextAreaView::converNumericKeyToString %s", c_digitWords[key]);
    GfString out;
    if (digits) {
        out.push_back(static_cast<char>('0' + key));
        if (key == 0 && blank)
            out.push_back(' ');
    }
    if (letters)
        out += c_letters[key];
    return out;
}

void TextAreaView::handleExternalKey(uint32_t channel, int state)
{
    const bool press = state != 0;
    // The mask is set on the model and stays there, so later keyboard keys in this field take
    // handleKey's masked path too. It is applied at once because the character and token read
    // below depend on its positions.
    if (m_textArea->getInputMask() == nullptr) {
        m_textArea->setInputMask(c_keypadMask);
        applyMaskLocked(true);
    }
    const wchar_t c = charUnderCursor();
    const InputMaskToken* token = tokenAt(m_maskPos);
    const bool letters = token == nullptr || token->acceptsLetters();
    const bool digits = token == nullptr || token->acceptsDigits();
    const bool punctuation = token == nullptr || token->acceptsPunctuation();
    const bool blank = token == nullptr || token->acceptsSpace();
    Logger::Instance()->Print("TextAreaView::handleExternalKey Channel=%u State=%d LChannel=%u alpha=%d numeric=%d "
                              "punct=%d space%d\n",
        channel, state, m_lastExternalKey, letters, digits, punctuation, blank);
    GfString candidates;
    switch (channel) {
    case KeySubmit:
        Logger::Instance()->Print("TextAreaView::handleExternalKey Submit");
        // The press submits and the release closes the popup. Closing is queued, so it runs
        // without the model mutex.
        if (press)
            submitLocked();
        else
            later([this] { closeSystemPopup(); });
        break;
    case KeyEnter:
        Logger::Instance()->Print("TextAreaView::handleExternalKey Enter");
        break;
    case KeyShift:
        // A press flips the shift and the release leaves it alone, so it works as a lock and not
        // as a key to be held.
        if (press)
            m_shift = !m_shift;
        Logger::Instance()->Print("TextAreaView::handleExternalKey Shift Shift=%i", m_shift ? 1 : 0);
        break;
    case KeyAbort:
        Logger::Instance()->Print("TextAreaView::handleExternalKey Abort");
        if (press)
            abortLocked();
        else
            later([this] { closeSystemPopup(); });
        break;
    case KeyBackspace:
        Logger::Instance()->Print("TextAreaView::handleExternalKey Backspace");
        // With an empty text handleKey never starts the repeat timer, so a held keypad backspace
        // deletes once per press.
        if (press)
            handleKey(Backspace, GfWideString());
        else
            stopRepeat();
        break;
    case KeyUp:
    case KeyDown: {
        Logger::Instance()->Print("TextAreaView::handleExternalKey %s", channel == KeyUp ? "Up" : "Down");
        // Press and release become the start and stop of a scroll. The event lives only in this
        // block; handleScrollLocked stores a copy for the timers.
        const ScrollEvent event(
            press ? Event::ScrollStart : Event::ScrollStop, channel == KeyUp ? ScrollEvent::Up : ScrollEvent::Down);
        handleScrollLocked(&event);
        break;
    }
    case KeyLeft:
    case KeyRight:
    case KeySelect:
        Logger::Instance()->Print("TextAreaView::handleExternalKey %s",
            channel == KeyLeft        ? "Left"
                : channel == KeyRight ? "Right"
                                      : "Select");
        // Select shares the path of Right; only Left moves back.
        if (press)
            handleKey(channel == KeyLeft ? Left : Right, GfWideString());
        else
            stopRepeat();
        break;
    default:
        if (channel >= Digit0 && channel <= Digit9)
            candidates = converNumericKeyToString(channel);
        break;
    }
    if (press && !candidates.empty()) {
        Logger::Instance()->Print("TextAreaView::handleExternalKey NM=%s L=%u shift=%d", candidates.c_str(),
            m_lastExternalKey, m_shift ? 1 : 0);
        // Raising the letters before the search below matters: the field then holds 'A', which
        // would not be found in "2abc" but is in "2ABC".
        if (m_shift)
            for (char& letter : candidates)
                letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        // With digits alone allowed there is nothing to cycle through, so the digit, which is the
        // first candidate, is typed without a confirmation timer.
        if (digits && !letters && !punctuation && !blank) {
            handleMaskedKey(Character, GfWideString(1, static_cast<wchar_t>(candidates[0])));
        } else {
            char chosen = candidates[0];
            // The same key again picks the candidate after the one under the cursor. With "2abc",
            // quick presses give 2, a, b, c; after c there is no further candidate, so chosen
            // stays at the first and 2 comes back.
            if (channel == m_lastExternalKey) {
                const std::size_t at = candidates.find(static_cast<char>(c));
                if (c != 0 && at != GfString::npos && at + 1 < candidates.size())
                    chosen = candidates[at + 1];
            } else if (m_lastExternalKey >= Digit0 && m_lastExternalKey <= Digit9) {
                // A different digit key confirms the previous character by moving right, and its
                // own first candidate goes into the next position.
                handleMaskedKey(Right, GfWideString());
            }
            handleMaskedKey(Character, GfWideString(1, static_cast<wchar_t>(static_cast<unsigned char>(chosen))));
            // Going back left puts the cursor on the character just typed, where the next tap
            // looks for it. The timer set next confirms it if no further tap comes.
            handleMaskedKey(Left, GfWideString());
            timerStart(c_multiTapMs, 1, MultiTapTimer);
        }
    }
    invalidate();
    // Releases are recorded as well as presses, so letting a digit key go doesn't break its cycle,
    // while any other key in between does.
    m_lastExternalKey = channel;
}

void TextAreaView::handleScroll(ScrollEvent* event)
{
    EditScope scope(*this);
    handleScrollLocked(event);
}

// Changes the character under the cursor by one step per call. The first call comes from the key
// and starts the delay; later ones come from timerDone with the stored event, until a stop or a
// null event clears both timers and the event.
void TextAreaView::handleScrollLocked(const ScrollEvent* event)
{
    wchar_t c = charUnderCursor();
    if (event == nullptr || event->getType() == Event::ScrollStop) {
        Logger::Instance()->Print("Handling ScrollStop event.......");
        timerStop(ScrollDelayTimer);
        timerStop(ScrollStepTimer);
        m_scrolling = false;
        m_scrollEvent.reset();
        return;
    }
    // The address is compared because emplace destroys the stored event before building the new
    // one, which would spoil a source that is the stored event itself.
    if (!m_scrollEvent || &*m_scrollEvent != event)
        m_scrollEvent.emplace(*event);
    c = event->getDirection() == ScrollEvent::Down ? getPrevChar(c) : getNextChar(c);
    // True only for the first step of a scroll, so the repeated steps neither start the delay
    // again nor beep again.
    if (!m_scrolling) {
        timerStart(c_scrollDelayMs, 0, ScrollDelayTimer);
        m_scrolling = true;
        if (LocalInfo::getInstance()->get(&LocalRecord::singleBeep) != 0)
            later([] { ViewPanelInterface::get()->playSingleBeep(); });
    }
    // A space is entered through its own channel, Blank; other characters go through Character.
    // The Left afterwards returns to the same position, so the next step changes it again.
    if (c == L' ')
        handleMaskedKey(Blank, GfWideString());
    else
        handleMaskedKey(Character, GfWideString(1, c));
    handleMaskedKey(Left, GfWideString());
    invalidate();
}

// Walks the ring in the given direction until the current mask position accepts a character;
// without a token the first one reached is taken.
wchar_t TextAreaView::stepChar(wchar_t c, int step, const char* word) const
{
    const InputMaskToken* token = tokenAt(m_maskPos);
    constexpr int first = static_cast<int>(c_firstChar);
    constexpr int count = static_cast<int>(c_charCount);
    int code = static_cast<int>(c);
    // Outside the ring the search starts at its end, so the first step
    // gives its first character.
    if (code < first || code >= first + count)
        code = step > 0 ? first + count - 1 : first;
    for (int tries = 0; tries < count; ++tries) {
        // Adding count keeps the sum from going negative before the remainder. Stepping back from
        // 0x20 gives (0 + 96 - 1) % 96 = 95, thus 0x7F; stepping on from 0x7F gives (95 + 96 + 1)
        // % 96 = 0, thus 0x20.
        code = first + (code - first + count + step) % count;
        if (token == nullptr || token->isValidChar(static_cast<uint32_t>(code)))
            return static_cast<wchar_t>(code);
    }
    // Reached only when the position accepts none of the 96 codes. The last try is the starting
    // code itself, so a position with a single valid character gets it back before this. A
    // password's character is logged as '*'.
    Logger::Instance()->Log(LogCat::TextArea, LogLevel::Diag,
        "TextAreaView::get%sChar FAILED to find %s char <<charUnderCursor=[%c], maskPos=[%d], "
        "loopCount=[%u]>>",
        word, step > 0 ? "next" : "prev", m_textArea->getPasswordChar() != 0 ? '*' : static_cast<char>(c), m_maskPos,
        c_charCount);
    return static_cast<wchar_t>(token != nullptr ? token->placeholder() : '0');
}

wchar_t TextAreaView::getNextChar(wchar_t c) const
{
    return stepChar(c, 1, "Next");
}

wchar_t TextAreaView::getPrevChar(wchar_t c) const
{
    return stepChar(c, -1, "Prev");
}

void TextAreaView::closeSystemPopup()
{
    Page* page = PagePanelInterface::get()->currentPage();
    Popup* popup = page != nullptr ? page->getTopPopup() : nullptr;
    // Only a popup whose name begins with "__" is closed, rfind from position 0 being a test of
    // the beginning. Another popup on top, or no page at all, leaves everything as it is.
    if (popup == nullptr || popup->getName().rfind("__", 0) != 0)
        return;
    // The keypad focus is given up only if the page really detached the popup.
    if (page->detachPopup(popup, true, true))
        if (KeyboardRouter* keyboard = router())
            keyboard->setKeypadFocus(false);
}
