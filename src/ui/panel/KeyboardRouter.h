// Text entry on the panel's own keyboard and keypad popups ("__keyboard",
// "__keypad" and their private, extended, telephone and virtual kin).
//
// showKeyboard opens a popup for a caller with an initial text and a prompt
// (written to the popup's buttons at port-0 addresses 4 to 7); finalText ends
// the entry and hands the text back through the caller's callback, or, when
// no caller waits (the master's commands), sends the entry button's name and
// the text to the master on port 1.
//
// As the port-0 router it takes the popups' key buttons (channels 201 to 239):
// bank keys 220-224 and one-shot shift keys 225-229 pick the key bank shown
// through level 31 and the indicator channels 220-229; every other key goes
// to the text field with the input focus. Hardware keypad keys (950 to 969,
// only while a focused field asked for them) go as they are to a focused text
// area, which decodes them under its mask; for other fields they become
// digits, or letters by multi-tap, confirmed by a 2000 ms timer.
//
// The popups' entry is a plain button: the router keeps the typed line itself
// (KeyboardRouterEntry) whenever no text field holds the focus (opening an
// entry for a caller or the master takes the focus from a page's field),
// shows it on the popup's entry button (address 5) and ends the entry from
// the submit and abort keys, hiding the popup. A popup shown without
// showKeyboard gets its line at the first key, for the master. Typed text never reaches the log: log lines carry
// one '*' per character, and the private popups show only stars.
//
// Threads: keys on the event thread, openings on the command parser's and the
// event thread, the confirmation timer on the slow timer thread. Flags are
// atomic, the caller's callbacks sit under one mutex; nothing is called with
// it held, so a callback may open the next entry.
#pragma once

#include "base/GfString.h"
#include "base/TimerInterface.h"
#include "event/Router.h"
#include "ui/panel/KeyboardRouterEntry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class Model;
class PanelFocus;
class PanelKeyboard;
class PanelPageControl;
class PanelPageStore;
class SetupInterface;
class TimerManager;

// owner: the caller's object; text: 8-bit.
using KeyboardCallback = void (*)(void* owner, const char* text);

class KeyboardRouter final : public Router, public TimerInterface {
public:
    static constexpr int c_confirmTimerId = 1;
    static constexpr uint32_t c_confirmMs = 2000;
    static constexpr uint16_t c_port = 0;
    static constexpr uint16_t c_bankLevel = 31;
    static constexpr uint16_t c_firstKey = 201;
    static constexpr uint16_t c_lastKey = 239;
    static constexpr uint16_t c_characterKey = 201;
    static constexpr uint16_t c_firstBankKey = 220;
    static constexpr uint16_t c_firstShiftKey = 225;
    static constexpr uint16_t c_firstKeypadKey = 950;
    static constexpr uint16_t c_lastKeypadKey = 969;
    // Popup buttons the router writes.
    static constexpr uint16_t c_initialAddress = 4;
    static constexpr uint16_t c_fieldAddress = 5;
    static constexpr uint16_t c_promptAddress = 6;
    static constexpr uint16_t c_secondPromptAddress = 7;

    // The program's panel's router.
    static KeyboardRouter* getInstance();

    // Joins the channel dispatcher on port 0 until it goes. The keyboard
    // runs its commands and finds the entry fields, the store resolves the
    // popup names, pages shows and hides them, the focus takes the keys.
    KeyboardRouter(PanelKeyboard& keyboard, PanelPageStore& store, PanelPageControl& pages, PanelFocus& focus,
        TimerManager& timers = programTimers());
    ~KeyboardRouter() override;
    KeyboardRouter(const KeyboardRouter&) = delete;
    KeyboardRouter& operator=(const KeyboardRouter&) = delete;

    // A second call replaces the first caller's callbacks without telling it.
    // initial and prompt may be null; so may the last three.
    void showKeyboard(const GfString& popup, const char* initial, const char* prompt, void* owner,
        KeyboardCallback onDone, KeyboardCallback onAbort);
    // prefix: the name of the entry field's button. The popup stays shown.
    void finalText(const GfString& prefix, const GfWideString& text, bool aborted);

    // Taken only where the platform has a hardware keypad.
    void setKeypadFocus(bool focus);
    bool hasKeypadFocus() const { return m_keypadFocus.load(); }
    void resetShiftState();
    void sendBankLevel();

    // A keyboard's key (a VNC viewer's, a USB keyboard's) while no text
    // field holds the focus: it edits the router's own line as the popup's
    // key buttons do, from the moment the entry opens, the keyboard popup
    // still sliding in. False when the key is not the router's.
    bool keyboardKey(uint8_t character, uint32_t keyCode, bool press);

    // Router: port 0, keys 201-239 and keypad keys 950-969.
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void timerDone(int id) override;

    // Whether the platform has a hardware keypad; none by default.
    void setKeypadQuery(std::function<bool()> query) { m_keypadQuery = std::move(query); }

    uint32_t bank() const { return m_bank.load(); }
    bool entryOpen() const { return m_entry.isOpen(); }

    // The keypad's name of a hardware key; empty outside 950-959 and 960-964.
    static GfString keypadKeyName(uint16_t channel);

private:
    struct Caller {
        KeyboardCallback onDone = nullptr;
        KeyboardCallback onAbort = nullptr;
        void* owner = nullptr;
    };

    void bankKey(uint16_t channel);
    void shiftKey(uint16_t channel);
    void key(uint16_t channel, bool press, Model* source);
    // To the focused text field, and to the router's own line while no text
    // field holds the focus.
    void forward(uint16_t channel, bool press, const GfString& text);
    void entryKey(uint16_t channel, bool press, const GfString& text);
    void openEntry(const GfString& popup, const char* initial, bool secret);
    void showOnField(const GfString& popup, const GfWideString& text);
    bool isPrivatePopup(const GfString& popup) const;
    // "^TXT-<address>,1.2,<text>" on port 0.
    void sendButtonText(uint16_t address, const char* text);
    void clearInputMask();
    void clearPromptTexts();

    // The hardware keypad (KeyboardRouterKeypad.cpp).
    void keypadInput(uint16_t channel, bool press);
    GfString decodeExternalKeypress(uint16_t channel, bool press);
    GfString multiTapName(const GfString& group);
    void pulse(uint16_t channel);
    // The first keyboard popup shown on the current page, in the order the
    // keypad's SUBMIT and ABORT close them; empty when none is.
    GfString shownKeyboardPopup();
    void closeKeyboardPopup();
    // After the submit and abort keys of a page's text field.
    void closeKeyboardOverField();
    // The keyboard's entry line shows what the page's field behind it holds.
    void mirrorFieldOnKeyboard();

    PanelKeyboard& m_keyboard;
    PanelPageStore& m_store;
    PanelPageControl& m_pages;
    PanelFocus& m_focus;
    std::function<bool()> m_keypadQuery;
    std::mutex m_callerMutex;
    Caller m_caller;
    std::atomic<uint32_t> m_bank { 0 };
    std::atomic<uint32_t> m_savedBank { 0 };
    std::atomic<bool> m_shift { false };
    std::atomic<bool> m_keypadFocus { false };
    std::atomic<bool> m_multiTapRestart { false };
    std::atomic<bool> m_alpha { false };
    // The keypad decoder: the event thread's alone.
    GfString m_lastGroup;
    uint32_t m_tapIndex = 0;
    GfString m_lastKeyName;
    std::atomic<bool> m_keypadUpper { false };
    KeyboardRouterEntry m_entry;
};
