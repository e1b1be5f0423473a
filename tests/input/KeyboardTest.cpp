/*
 * Drives raw key codes through the keyboard handler and checks the events it posts, its modifier
 * and LED state and its hot keys, then checks how the input manager's modes switch the mouse and
 * keyboard masters. A recording subclass catches the events at the point of posting, so no
 * application is needed. Tables of strokes and modes feed the parameterized cases, and the
 * remaining tests hold sequences that need their own checks. Where hot keys go to the platform, it
 * must be registered before the first stroke and withdrawn before it is destroyed.
 */
#include "command/KeyCodeMap.h"
#include "event/KeyboardEvent.h"
#include "event/StringCommandDispatcher.h"
#include "input/InputManager.h"
#include "input/KeyboardHandler.h"
#include "phal/PHALKeeper.h"
#include "support/FakePhal.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <vector>

namespace {

// The command language's key codes, as the program hands them in.
const KeyCodeMap keyCodes;

struct Key {
    Event::EventType type;
    uint32_t code;
    uint8_t ascii;
    uint8_t meta;
    bool operator==(const Key&) const = default;
};

// Lets a failed comparison print readable values: key 30 with 'A' and modifier 0x02 comes out as
// "down 30 '65' m2". The stream goes back to decimal, since the modifier's hex setting would
// otherwise stick.
std::ostream& operator<<(std::ostream& out, const Key& k)
{
    return out << (k.type == Event::KeyDown ? "down " : "up ") << k.code << " '" << int(k.ascii) << "' m" << std::hex
               << int(k.meta) << std::dec;
}

class RecordingKeyboard : public KeyboardHandler {
public:
    bool readData() override { return false; }
    bool processData() override { return false; }
    // Takes over the event: its fields are copied out first, then it is deleted, so posted never
    // points into freed memory. The cast is unchecked and relies on the handler posting keyboard
    // events only.
    void postEvent(Event* event) override
    {
        auto* key = static_cast<KeyboardEvent*>(event);
        posted.push_back({ key->getType(), key->getKeyCode(), key->getCharacter(), key->getModifiers() });
        delete event;
    }
    std::vector<Key> posted;
};

struct Stroke {
    int code;
    bool press;
};

// One sequence of strokes with the event that the last of them must give; the events before it are
// only counted.
struct KeyRow {
    const char* name;
    // Handed to processKeycode with each stroke. When true, releasing a modifier clears its bit;
    // when false, the release toggles it, so letting go of key 54 without a press sets 0x20.
    bool alwaysClear;
    std::vector<Stroke> strokes;
    Key last;
};

class Keyboard : public ::testing::TestWithParam<KeyRow> { };

constexpr Event::EventType D = Event::KeyDown, U = Event::KeyUp;

TEST_P(Keyboard, StrokesBecomeKeyEvents)
{
    const KeyRow& row = GetParam();
    RecordingKeyboard keyboard;
    for (const Stroke& s : row.strokes)
        EXPECT_EQ(keyboard.processKeycode(s.code, s.press, row.alwaysClear), 1);
    // One event for each stroke, modifiers included. This has to be an ASSERT, since back() on an
    // empty vector is undefined.
    ASSERT_EQ(keyboard.posted.size(), row.strokes.size());
    EXPECT_EQ(keyboard.posted.back(), row.last);
}

// The modifier bits add up: CapsLock 0x80 and key 42's 0x02 give 0x82. CapsLock raises letters but
// not digits, so key 2 stays '1' until Shift makes it '!'. NumLock changes the code itself: key 71
// is posted as 8 with it and as 102 without. Keypad plus is posted as key 13 with exactly 0x20,
// even while key 29 is held. 255 stands for no printable character.
INSTANTIATE_TEST_SUITE_P(Input, Keyboard,
    ::testing::Values(KeyRow { "ShiftA", true, { { 42, true }, { 30, true } }, { D, 30, 'A', 0x02 } },
        KeyRow { "CapsLockA", true, { { 58, true }, { 58, false }, { 30, true } }, { D, 30, 'A', 0x80 } },
        KeyRow { "CapsLockDigitStaysPlain", true, { { 58, true }, { 2, true } }, { D, 2, '1', 0x80 } },
        KeyRow { "CapsLockAndShiftDigit", true, { { 58, true }, { 42, true }, { 2, true } }, { D, 2, '!', 0x82 } },
        KeyRow { "AlwaysClearReleaseClears", true, { { 54, true }, { 54, false } }, { U, 54, 255, 0 } },
        KeyRow { "ToggleReleaseWithoutPressSets", false, { { 54, false } }, { U, 54, 255, 0x20 } },
        KeyRow { "KeypadFiveWithoutNumLockKeepsItsCode", true, { { 76, true } }, { D, 76, 255, 0 } },
        KeyRow { "KeypadSevenWithNumLockIsSeven", true, { { 69, true }, { 71, true } }, { D, 8, 255, 0 } },
        KeyRow { "KeypadSevenWithoutNumLockIsHome", true, { { 71, true } }, { D, 102, 255, 0 } },
        KeyRow { "KeypadPlusIsShiftedEquals", true, { { 29, true }, { 78, true } }, { D, 13, 255, 0x20 } },
        KeyRow { "TabHasNoPrintableValue", true, { { 15, true } }, { D, 15, 255, 0 } },
        KeyRow { "ReleaseNeverPressedStillPosts", true, { { 30, false } }, { U, 30, 'a', 0 } }),
    [](const auto& info) { return info.param.name; });

TEST(KeyboardHandler, KeyCodeZeroPostsNothing)
{
    RecordingKeyboard keyboard;
    // Code 0 is answered with 0 where the strokes in the table give 1.
    EXPECT_EQ(keyboard.processKeycode(0, true, true), 0);
    EXPECT_TRUE(keyboard.posted.empty());
}

TEST(KeyboardHandler, CapsLockTwiceClearsStateAndLed)
{
    RecordingKeyboard keyboard;
    // The first press turns CapsLock on and its release leaves it on; the second press turns it
    // off, so both the modifier and the LED end at 0.
    for (bool press : { true, false, true, false })
        keyboard.processKeycode(58, press, true);
    EXPECT_EQ(keyboard.metaBits(), 0);
    EXPECT_EQ(keyboard.ledBits(), 0);
}

TEST(KeyboardHandler, HotKeyRunsOnceEveryKeyIsReleased)
{
    RecordingKeyboard keyboard;
    std::vector<int> actions;
    keyboard.setHotkeyAction([&](int n) { actions.push_back(n); });
    // Presses Ctrl, Alt and the digit key, then lets go in reverse order with Ctrl last.
    auto chord = [&](int digit) {
        for (int code : { 29, 56, digit })
            keyboard.processKeycode(code, true, true);
        for (int code : { digit, 56 })
            keyboard.processKeycode(code, false, true);
        // Ctrl is still down here, so this chord must not have acted yet: the list is empty in the
        // first chord and holds just the first chord's 2 in the later ones.
        EXPECT_TRUE(actions.empty() || actions.size() == 1);
        keyboard.processKeycode(29, false, true);
    };
    chord(3); // Ctrl+Alt+2
    chord(8); // Ctrl+Alt+7: nothing
    chord(11); // Ctrl+Alt+0
    // The action gets the digit, not the key code: code 3 is the 2 key and code 11 the 0 key. Code
    // 8, the 7 key, runs no action.
    EXPECT_EQ(actions, (std::vector<int> { 2, 0 }));
}

TEST(KeyboardHandler, CharactersFindTheirKeys)
{
    RecordingKeyboard keyboard;
    // Shifted characters lead back to the key that carries them, so '!' gives key 2, the same as
    // '1' would be typed on. A character on no key gives 0.
    EXPECT_EQ(keyboard.getKeycode('!'), 2);
    EXPECT_EQ(keyboard.getKeycode('A'), 30);
    EXPECT_EQ(keyboard.getKeycode('~'), 41);
    EXPECT_EQ(keyboard.getKeycode(0x7F), 0);
    // Goes through all three tables, and through codes up to 199, so that codes without a
    // character are covered too: each must give 255 or a value from 32 to 127.
    for (int code = 0; code < 200; ++code)
        for (int table = 0; table < 3; ++table) {
            uint8_t a = keyboard.getAsciiFromTable(code, table);
            EXPECT_TRUE(a == 255 || (a >= 32 && a <= 127)) << code;
        }
}

} // namespace

namespace {

// The platform whose input manager the hot keys reach.
class ManagerPhal : public FakePhal {
public:
    // Hands out the member, so the test can read from the same manager that the hot key changed.
    InputManager* getInputManager() override { return &manager; }
    InputManager manager;
};

TEST(KeyboardHandler, HotKeysSwitchThePlatformsPassThroughModes)
{
    ManagerPhal phal;
    phal.manager.setupPassThrough(&keyCodes, StringCommandDispatcher::getInstance());
    PHALKeeper::getInstance()->setPhal(&phal);
    RecordingKeyboard keyboard;
    // Ctrl, Alt and code 5, the 4 key. No hotkey action is set on this keyboard, so the chord
    // takes the handler's own way to the platform.
    for (int code : { 29, 56, 5 })
        keyboard.processKeycode(code, true, true);
    for (int code : { 5, 56, 29 })
        keyboard.processKeycode(code, false, true);
    // The keeper must forget phal before it leaves scope. The manager inside it is still alive, so
    // the modes can be read below.
    PHALKeeper::getInstance()->setPhal(nullptr);
    int value = -1;
    // The mode is the return value and the second number given with it comes back through the
    // pointer: here mode 2 with 4, for mouse and keyboard alike.
    EXPECT_EQ(phal.manager.getMouseMode(&value), 2);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(phal.manager.getKeyboardMode(&value), 2);
    EXPECT_EQ(value, 4);
}

struct ModeRow {
    const char* name;
    int mouseMode;
    int keyboardMode;
    bool mouseOn;
    bool movesOn;
    bool keyboardOn;
};

class PassThroughModes : public ::testing::TestWithParam<ModeRow> { };

TEST_P(PassThroughModes, SwitchTheMasters)
{
    const ModeRow& row = GetParam();
    InputManager manager;
    manager.setupPassThrough(&keyCodes, StringCommandDispatcher::getInstance());
    // Both masters start disabled, so one found enabled later was switched on by a mode.
    ASSERT_EQ(manager.mousePassThrough()->getEventMask(), EventHandler::c_disabledMask);
    ASSERT_EQ(manager.keyboardPassThrough()->getEventMask(), EventHandler::c_disabledMask);
    manager.setKeyboardMode(4, 0); // on, so that a mode can be seen to turn it off
    // The second arguments differ, 3 for the mouse and 7 for the keyboard, so the check of cards
    // would show the two being mixed up.
    manager.setMouseMode(row.mouseMode, 3);
    manager.setKeyboardMode(row.keyboardMode, 7);
    EXPECT_EQ(manager.mousePassThrough()->getEventMask() != EventHandler::c_disabledMask, row.mouseOn);
    EXPECT_EQ(manager.mousePassThrough()->getSendMoves(), row.movesOn);
    EXPECT_EQ(manager.keyboardPassThrough()->getEventMask() != EventHandler::c_disabledMask, row.keyboardOn);
    int cards = 0;
    EXPECT_EQ(manager.getMouseMode(&cards), row.mouseMode);
    EXPECT_EQ(cards, 3);
}

// The mouse is on when its mode has bit 4 or bit 8. Moves are sent for 8 alone; 12, which has both
// bits, behaves like 4 and sends buttons only. Mode 2 has neither bit and leaves the mouse off.
// The keyboard, switched on beforehand, ends on after 3 or 4 and off after 0 or 1.
INSTANTIATE_TEST_SUITE_P(Input, PassThroughModes,
    ::testing::Values(ModeRow { "ButtonsOnly", 4, 1, true, false, false },
        ModeRow { "ButtonsAndMoves", 8, 4, true, true, true },
        ModeRow { "NeitherBitStopsTheMouse", 2, 3, false, false, true },
        ModeRow { "KeyboardModeZeroStops", 12, 0, true, false, false }),
    [](const auto& info) { return info.param.name; });

} // namespace

namespace {

// The master hears the panel's codes for keys that have no character.
TEST(KeyboardPassThrough, KeysWithoutCharacterSendPanelCodes)
{
    InputManager manager;
    manager.setupPassThrough(&keyCodes, StringCommandDispatcher::getInstance());
    const KeyboardPassThroughMaster* keyboard = manager.keyboardPassThrough();
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(keyboard->keyCodeMap(), nullptr);
    // The first argument tells press from release. Without a character, a press gives the mapped
    // code, 131 for F1, while the release of the same kind of key gives -1.
    EXPECT_EQ(keyboard->codeFor(true, KEY_F1, KeyboardEvent::c_noCharacter), 131);
    EXPECT_EQ(keyboard->codeFor(true, KEY_UP, KeyboardEvent::c_noCharacter), 159);
    EXPECT_EQ(keyboard->codeFor(false, KEY_UP, KeyboardEvent::c_noCharacter), -1);
}

} // namespace
