#include "ui/panel/KeyboardRouter.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "base/nVariant.h"
#include "core/App.h"
#include "core/SetupInterface.h"
#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "ui/panel/Page.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelFocus.h"
#include "ui/panel/PanelKeyboard.h"
#include "ui/panel/PanelPageControl.h"
#include "ui/panel/PanelPageStore.h"
#include "ui/panel/SetupPopupNames.h"
#include "ui/views/PageView.h"
#include "ui/views/TextAreaView.h"
#include "ui/widgets/Model.h"
#include "ui/widgets/State.h"
#include "ui/widgets/TextArea.h"

namespace {

constexpr uint32_t c_bankCount = 5;
constexpr uint16_t c_abortKey = 211;
constexpr uint16_t c_submitKey = 212;

GfString latin1(const GfWideString& wide)
{
    GfString out;
    out.reserve(wide.size());
    for (wchar_t c : wide)
        if (static_cast<uint32_t>(c) < 256)
            out.push_back(static_cast<char>(c));
    return out;
}

GfWideString widened(const char* text)
{
    GfWideString out;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    return out;
}

// As a text field names itself to the master: "KEYB-" when it has no name,
// and always ending with '-'.
GfString fieldPrefix(const GfString& name)
{
    if (name.empty())
        return "KEYB-";
    return name.back() == '-' ? name : name + "-";
}

GfString stars(std::size_t count)
{
    return GfString(count, '*');
}

} // namespace

// The system popup names when no setup pages are registered.
KeyboardRouter* KeyboardRouter::getInstance()
{
    return &Panel::Instance()->keyboard().router();
}

KeyboardRouter::KeyboardRouter(
    PanelKeyboard& keyboard, PanelPageStore& store, PanelPageControl& pages, PanelFocus& focus, TimerManager& timers)
    : TimerInterface(timers)
    , m_keyboard(keyboard)
    , m_store(store)
    , m_pages(pages)
    , m_focus(focus)
{
    ChannelDispatcher::getInstance()->registerRouter(this, c_port);
}

KeyboardRouter::~KeyboardRouter()
{
    timerStopAll();
    ChannelDispatcher::getInstance()->unregisterRouter(this, c_port);
}

void KeyboardRouter::sendButtonText(uint16_t address, const char* text)
{
    GfString command("^TXT-");
    command += std::to_string(address).c_str();
    command += ",1.2,";
    if (text != nullptr)
        command += text;
    m_keyboard.runCommand(command);
}

bool KeyboardRouter::isPrivatePopup(const GfString& popup) const
{
    SetupInterface& names = setupPopupNames(m_keyboard.services().setup);
    for (GfString name : { names.getPrivateKeypadPopupName(), names.getPrivateKeyboardPopupName() }) {
        if (name == popup)
            return true;
        m_store.resolvePopupName(name);
        if (name == popup)
            return true;
    }
    return false;
}

void KeyboardRouter::showKeyboard(const GfString& popup, const char* initial, const char* prompt, void* owner,
    KeyboardCallback onDone, KeyboardCallback onAbort)
{
    Caller replaced;
    {
        std::lock_guard lock(m_callerMutex);
        replaced = m_caller;
        m_caller = Caller { onDone, onAbort, owner };
    }
    // A caller still waiting hears that its entry is over: what is typed now
    // belongs to the new one (the master, for a command's keyboard), and the
    // first must not go on waiting for a code that never comes to it.
    if (replaced.onAbort != nullptr && (replaced.owner != owner || replaced.onAbort != onAbort))
        replaced.onAbort(replaced.owner, "");
    // A private popup asks for a passcode: its initial text is never echoed
    // (the command parser logs what it runs).
    const bool secret = isPrivatePopup(popup);
    const GfString hidden = initial != nullptr && secret ? stars(std::char_traits<char>::length(initial)) : GfString();
    const char* shown = secret && initial != nullptr ? hidden.c_str() : initial;
    sendButtonText(c_initialAddress, shown);
    sendButtonText(c_promptAddress, prompt);
    sendButtonText(c_fieldAddress, shown);
    sendButtonText(c_secondPromptAddress, prompt);

    openEntry(popup, initial, secret);
    // The entry is the router's own line: a text field of the page lets go,
    // or the keys would go on reaching it.
    if (m_keyboard.textFieldHasFocus())
        m_focus.releaseInputFocus(m_focus.inputFocusHolder(), nullptr);
    m_pages.showPopup(popup, GfString(), true);
}

void KeyboardRouter::openEntry(const GfString& popup, const char* initial, bool secret)
{
    const Model* field = m_keyboard.field(popup);
    m_entry.open(popup, fieldPrefix(field != nullptr ? field->getName() : GfString()), widened(initial), secret);
}

void KeyboardRouter::clearInputMask()
{
    m_keyboard.runCommand(GfString("^BIM-") + std::to_string(c_fieldAddress).c_str() + ",");
}

void KeyboardRouter::clearPromptTexts()
{
    for (uint16_t address : { c_initialAddress, c_promptAddress, c_fieldAddress, c_secondPromptAddress })
        sendButtonText(address, nullptr);
}

void KeyboardRouter::finalText(const GfString& prefix, const GfWideString& wide, bool aborted)
{
    const GfString text = latin1(wide);
    Logger::Instance()->Log(LogCat::TextArea, LogLevel::Diag, "KeyboardRouter::finalText a=%d [%s]", aborted ? 1 : 0,
        stars(text.size()).c_str());
    m_keypadFocus.store(false);
    m_entry.close();
    Caller caller;
    {
        std::lock_guard lock(m_callerMutex);
        caller = m_caller;
        if (caller.onDone != nullptr || caller.owner != nullptr)
            m_caller = Caller {};
    }
    if (caller.onDone == nullptr && caller.owner == nullptr) {
        nStringVariant result(1);
        result = (prefix + (aborted ? GfString("ABORT") : text)).c_str();
        StringCommandDispatcher::getInstance()->sendString(1, &result);
        return;
    }
    clearInputMask();
    clearPromptTexts();
    if (!aborted) {
        if (caller.onDone != nullptr)
            caller.onDone(caller.owner, text.c_str());
    } else if (caller.onAbort != nullptr) {
        caller.onAbort(caller.owner, text.c_str());
    }
}

void KeyboardRouter::setKeypadFocus(bool focus)
{
    if (m_keypadQuery && m_keypadQuery())
        m_keypadFocus.store(focus);
}

void KeyboardRouter::resetShiftState()
{
    m_bank.store(0);
    m_savedBank.store(0);
    m_shift.store(false);
    sendBankLevel();
}

void KeyboardRouter::sendBankLevel()
{
    const uint32_t bank = m_bank.load();
    const bool shift = m_shift.load();
    Logger::Instance()->Log(LogCat::TextArea, LogLevel::Diag, "Bank level set %d", static_cast<int>(bank));
    nVariant level;
    level.setUByte(static_cast<uint8_t>(bank));
    LevelDispatcher::getInstance()->sendLevel(c_port, c_bankLevel, &level, nullptr);
    ChannelDispatcher* channels = ChannelDispatcher::getInstance();
    for (uint32_t i = 0; i < c_bankCount; ++i)
        channels->setChannel(c_port, static_cast<uint16_t>(c_firstBankKey + i), i == bank / 2 && !shift, nullptr);
    for (uint32_t i = 0; i < c_bankCount; ++i)
        channels->setChannel(c_port, static_cast<uint16_t>(c_firstShiftKey + i), i == bank / 2 && shift, nullptr);
}

void KeyboardRouter::channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source)
{
    if (port != c_port)
        return;
    if (channel >= c_firstKeypadKey && channel <= c_lastKeypadKey) {
        if (!m_keypadFocus.load())
            return;
        // A text field decodes the keypad itself (multi-tap under its mask).
        if (m_keyboard.textFieldHasFocus())
            m_focus.sendToFocus(channel, state != 0 ? 1 : 0, GfString());
        else
            keypadInput(channel, state != 0);
        return;
    }
    if (channel < c_firstKey || channel > c_lastKey)
        return;
    if (channel >= c_firstBankKey && channel < c_firstBankKey + c_bankCount) {
        if (state != 0)
            bankKey(channel);
    } else if (channel >= c_firstShiftKey && channel < c_firstShiftKey + c_bankCount) {
        if (state != 0)
            shiftKey(channel);
    } else {
        key(channel, state != 0, dynamic_cast<Model*>(source));
    }
}

void KeyboardRouter::bankKey(uint16_t channel)
{
    const uint32_t bank = static_cast<uint32_t>(channel - c_firstBankKey) * 2;
    m_bank.store(bank == m_bank.load() ? 0 : bank);
    m_shift.store(false);
    m_savedBank.store(m_bank.load());
    sendBankLevel();
}

void KeyboardRouter::shiftKey(uint16_t channel)
{
    const uint32_t bank = static_cast<uint32_t>(channel - c_firstShiftKey) * 2;
    if (bank == m_bank.load() && m_shift.load()) {
        m_shift.store(false);
        m_bank.store(m_savedBank.load());
    } else {
        m_shift.store(true);
        m_bank.store(bank);
    }
    sendBankLevel();
}

void KeyboardRouter::key(uint16_t channel, bool press, Model* source)
{
    GfString text;
    if (source != nullptr) {
        ModelLock lock(*source);
        if (const State* state = source->getCurrentState())
            text = latin1(state->getText());
    }
    if (press) {
        if (source != nullptr)
            source->setCurrentState(channel == c_characterKey ? static_cast<int>(m_bank.load()) + 1 : 1);
    } else {
        if (m_shift.exchange(false))
            m_bank.store(m_savedBank.load());
        if (source != nullptr && channel != c_characterKey)
            source->setCurrentState(0);
        sendBankLevel();
    }
    forward(channel, press, text);
}

void KeyboardRouter::forward(uint16_t channel, bool press, const GfString& text)
{
    m_focus.sendToFocus(channel, press ? 1 : 0, text);
    if (!m_keyboard.textFieldHasFocus())
        entryKey(channel, press, text);
    else if (!press && (channel == c_abortKey || channel == c_submitKey))
        closeKeyboardOverField();
    else if (press)
        mirrorFieldOnKeyboard();
}

bool KeyboardRouter::keyboardKey(uint8_t character, uint32_t keyCode, bool press)
{
    if (m_keyboard.textFieldHasFocus() || (!m_entry.isOpen() && shownKeyboardPopup().empty()))
        return false;
    const uint32_t channel = TextAreaView::channelOfKey(character, keyCode);
    if (channel == 0)
        return false;
    const GfString text = channel == TextAreaView::Character ? GfString(1, static_cast<char>(character)) : GfString();
    entryKey(static_cast<uint16_t>(channel), press, text);
    return true;
}

void KeyboardRouter::mirrorFieldOnKeyboard()
{
    // The keys edit the page's field, which the keyboard may cover: its line
    // shows the field's text (as the field draws it: a password as its
    // characters) while one types.
    const GfString popup = shownKeyboardPopup();
    const PageView* holder = m_focus.inputFocusHolder();
    if (popup.empty() || holder == nullptr || holder->getPage()->getName() == popup)
        return;
    View* focused = holder->getFocusView();
    if (focused == nullptr || !focused->isTextArea())
        return;
    showOnField(popup, static_cast<TextAreaView*>(focused)->shownText());
}

void KeyboardRouter::closeKeyboardOverField()
{
    // The page's field has its text: the keyboard over it goes, as it goes
    // after the router's own line. A field on the keyboard popup itself
    // keeps its popup.
    const GfString popup = shownKeyboardPopup();
    const PageView* holder = m_focus.inputFocusHolder();
    if (popup.empty() || (holder != nullptr && holder->getPage()->getName() == popup))
        return;
    m_pages.hidePopup(popup, GfString(), true);
}

void KeyboardRouter::entryKey(uint16_t channel, bool press, const GfString& text)
{
    // A popup shown without showKeyboard (its channel, a popup command) gets
    // a line at its first key, whose result goes to the master.
    if (press && !m_entry.isOpen()) {
        const GfString popup = shownKeyboardPopup();
        if (!popup.empty())
            openEntry(popup, nullptr, isPrivatePopup(popup));
    }
    const KeyboardRouterEntry::Step step = m_entry.key(channel, press, text);
    switch (step.outcome) {
    case KeyboardRouterEntry::Outcome::Ignored:
        return;
    case KeyboardRouterEntry::Outcome::Edited:
        showOnField(step.popup, step.shown);
        return;
    case KeyboardRouterEntry::Outcome::Finished:
    case KeyboardRouterEntry::Outcome::Abandoned:
        // The entry is over: the popup goes first, so that a callback may
        // open the next one.
        m_pages.hidePopup(step.popup, GfString(), true);
        finalText(step.field, step.text, step.outcome == KeyboardRouterEntry::Outcome::Abandoned);
        return;
    }
}

void KeyboardRouter::showOnField(const GfString& popup, const GfWideString& text)
{
    // Straight onto the states, not through the command parser, which logs
    // the commands it runs.
    Model* field = m_keyboard.field(popup);
    if (field == nullptr)
        return;
    for (int i = 0; i < field->getStateCount(); ++i)
        if (State* state = field->getState(i))
            state->setText(text);
}
