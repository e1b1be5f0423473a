// The hardware keypad of the keyboard router: keys 950-969 on port 0 become
// digits, or letters by multi-tap, for the focused text field. A letter stays
// pending under the cursor (typed, then the cursor steps back onto it) until
// the confirmation timer or the next key moves past it.
#include "ui/panel/KeyboardRouter.h"
#include "ui/panel/PanelKeyboard.h"

#include "base/Logger.h"
#include "core/App.h"
#include "core/SetupInterface.h"
#include "ui/panel/PanelPageControl.h"
#include "ui/panel/PanelPageStore.h"
#include "ui/panel/SetupPopupNames.h"

#include <cctype>

namespace {

// Indexed by channel minus 950, so 952 gives "2abc": the digit first, then the letters that
// further taps cycle through. The words from 960 on are matched by spelling in
// decodeExternalKeypress and keypadInput, so both must change with them.
constexpr const char* c_keypadNames[] = {
    "0 ",
    "1.,:@/+-",
    "2abc",
    "3def",
    "4ghi",
    "5jkl",
    "6mno",
    "7pqrs",
    "8tuv",
    "9wxyz",
    "SUBMIT",
    "ENTER",
    "SHIFT",
    "ABORT",
    "BKSPC",
};
constexpr const char* c_newCharacter = "__sk__";
constexpr const char* c_replaceCharacter = "__rk__";
// Length of both markers above; startsWith compares this many characters and keypadInput cuts them
// off.
constexpr std::size_t c_prefixLength = 6;

constexpr uint16_t c_left = 206;
constexpr uint16_t c_right = 207;
constexpr uint16_t c_backspace = 208;
constexpr uint16_t c_delete = 209;
constexpr uint16_t c_abort = 211;
constexpr uint16_t c_submit = 212;

bool startsWith(const GfString& text, const char* prefix)
{
    return text.compare(0, c_prefixLength, prefix) == 0;
}

// Digit popups first: a keypad among them means digits.
struct PopupMode {
    GfString (SetupInterface::*name)();
    bool alpha;
};
constexpr PopupMode c_popupModes[] = {
    { &SetupInterface::getKeypadPopupName, false },
    { &SetupInterface::getExtendedKeypadPopupName, false },
    { &SetupInterface::getPrivateKeypadPopupName, false },
    { &SetupInterface::getKeyboardPopupName, true },
    { &SetupInterface::getPrivateKeyboardPopupName, true },
    { &SetupInterface::getVirtualKeyboardPopupName, true },
    { &SetupInterface::getTelephoneKeypadPopupName, true },
};
// The order in which the shown keyboard popup is looked for.
constexpr GfString (SetupInterface::*c_closeOrder[])() = {
    &SetupInterface::getKeypadPopupName,
    &SetupInterface::getExtendedKeypadPopupName,
    &SetupInterface::getPrivateKeypadPopupName,
    &SetupInterface::getTelephoneKeypadPopupName,
    &SetupInterface::getKeyboardPopupName,
    &SetupInterface::getPrivateKeyboardPopupName,
    &SetupInterface::getVirtualKeyboardPopupName,
};

} // namespace

GfString KeyboardRouter::keypadKeyName(uint16_t channel)
{
    const std::size_t index = static_cast<std::size_t>(channel - c_firstKeypadKey);
    // Fifteen names cover 950 to 964; 965 to 969 get an empty name.
    if (channel < c_firstKeypadKey || index >= std::size(c_keypadNames))
        return GfString();
    return c_keypadNames[index];
}

// Tapping 952 three times in a row gives "__sk__2", "__rk__a", "__rk__b"; the index wraps, so a
// fifth tap is back at '2'. Another group, or a restart asked for by the timer or by SUBMIT and
// ABORT, begins a new character.
GfString KeyboardRouter::multiTapName(const GfString& group)
{
    if (m_multiTapRestart.exchange(false)) {
        m_lastGroup.clear();
        m_tapIndex = 0;
    }
    if (!group.empty() && group == m_lastGroup) {
        m_tapIndex = (m_tapIndex + 1) % static_cast<uint32_t>(group.size());
        return GfString(c_replaceCharacter) + group[m_tapIndex];
    }
    m_lastGroup = group;
    m_tapIndex = 0;
    GfString name(c_newCharacter);
    if (!group.empty())
        name += group[0];
    return name;
}

GfString KeyboardRouter::decodeExternalKeypress(uint16_t channel, bool press)
{
    SetupInterface& names = setupPopupNames(m_keyboard.services().setup);
    // The first popup shown decides between digits and letters; with none shown, m_alpha keeps its
    // last value.
    for (const PopupMode& mode : c_popupModes) {
        GfString popup = (names.*mode.name)();
        m_store.resolvePopupName(popup);
        if (m_pages.hasPopup(popup, GfString())) {
            m_alpha.store(mode.alpha);
            break;
        }
    }
    Logger::Instance()->Log(
        LogCat::Phal, LogLevel::Diag, "KeyboardRouter::decodeExternalKeypress, alpha=%d", m_alpha.load() ? 1 : 0);
    const GfString name = keypadKeyName(channel);
    const bool command = name == "SUBMIT" || name == "ABORT";
    // SUBMIT and ABORT take this branch in letter mode too, and end any tap sequence, so the next
    // letter key does not replace a character of the finished entry.
    if (!name.empty() && (!m_alpha.load() || command)) {
        m_alpha.store(false);
        if (command)
            m_multiTapRestart.store(true);
        if (command || name == "ENTER" || name == "SHIFT" || name == "BKSPC")
            return name;
        return name.substr(0, 1);
    }
    if (name == "BKSPC" || name == "SHIFT" || name == "ENTER")
        return name;
    // multiTapName moves on with each call, so the release reuses the name its press produced.
    GfString result = press ? multiTapName(name) : m_lastKeyName;
    m_lastKeyName = result;
    return result;
}

// Presses and releases an editing key that the user did not touch. It goes through forward, so it
// reaches the focused field or the router's own line just as a real key does.
void KeyboardRouter::pulse(uint16_t channel)
{
    forward(channel, true, GfString());
    sendBankLevel();
    forward(channel, false, GfString());
}

GfString KeyboardRouter::shownKeyboardPopup()
{
    SetupInterface& names = setupPopupNames(m_keyboard.services().setup);
    for (auto name : c_closeOrder) {
        GfString popup = (names.*name)();
        m_store.resolvePopupName(popup);
        if (m_pages.hasPopup(popup, GfString()))
            return popup;
    }
    return GfString();
}

void KeyboardRouter::closeKeyboardPopup()
{
    const GfString popup = shownKeyboardPopup();
    if (!popup.empty())
        m_pages.hidePopup(popup, GfString(), true);
}

void KeyboardRouter::keypadInput(uint16_t channel, bool press)
{
    const GfString name = decodeExternalKeypress(channel, press);
    GfString text = name;
    uint16_t target = c_characterKey;
    uint16_t before = 0;
    bool multiTap = false;
    bool closes = false;
    if (name == "ENTER") {
        return;
    } else if (name == "SHIFT") {
        // Toggled on the press alone; acting on the release as well would undo it.
        if (press)
            m_keypadUpper.store(!m_keypadUpper.load());
        return;
    } else if (name == "BKSPC") {
        target = c_backspace;
    } else if (name == "ABORT" || name == "SUBMIT") {
        target = name == "ABORT" ? c_abort : c_submit;
        m_keypadUpper.store(false);
        closes = true;
    } else if (startsWith(name, c_newCharacter) || startsWith(name, c_replaceCharacter)) {
        multiTap = true;
        // A new character first steps right, past the pending one; a replacement deletes the
        // pending one under the cursor. With 'a' pending, a second tap of 952 after it deletes 'a'
        // and types 'b'.
        before = startsWith(name, c_newCharacter) ? c_right : c_delete;
        text = name.substr(c_prefixLength);
        if (m_keypadUpper.load())
            for (char& c : text)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (press) {
        // Stopped before the line is edited, so that a pending confirmation does not move the
        // cursor off the letter about to be replaced.
        if (isTimerRunning(c_confirmTimerId))
            timerStop(c_confirmTimerId);
        if (multiTap)
            pulse(before);
        forward(target, true, text);
        return;
    }
    sendBankLevel();
    // The wait counts from the release, so holding a key down does not use it up.
    timerStart(c_confirmMs, 1, c_confirmTimerId);
    forward(target, false, text);
    // Steps back onto the letter just typed, where the next tap's delete or step right expects the
    // cursor.
    if (multiTap)
        pulse(c_left);
    if (closes)
        closeKeyboardPopup();
}

void KeyboardRouter::timerDone(int id)
{
    if (id != c_confirmTimerId)
        return;
    pulse(c_right);
    // The tap state itself belongs to the event thread, so the timer thread only raises this flag;
    // multiTapName takes it at the next letter key and starts a new character, even on the same
    // key.
    m_multiTapRestart.store(true);
}
