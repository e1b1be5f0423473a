/*
 * Turns channels, keyboard keys and timer callbacks into edits of one edit rectangle and draws the
 * result over the field's state image. Keys arrive through userInput or userInputKey and meet in
 * handleKey, which edits the text directly or, when the model has an input mask, passes the key to
 * handleMaskedKey. The editing entry points open an EditScope; handleKey, stopRepeat and the
 * methods ending in Locked rely on their caller having done so. Submitting and abandoning both end
 * in finish, which queues the text for the keyboard router and empties the editor. State 0 of the
 * model means no focus, and refresh starts or stops the caret accordingly.
 */
#include "ui/views/TextAreaView.h"

#include "base/Logger.h"
#include "event/ChannelDispatcher.h"
#include "event/KeyboardEvent.h"
#include "graphics/GfImage.h"
#include "graphics/GfPainter.h"
#include "graphics/GfPainterArea.h"
#include "ui/controllers/FocusController.h"
#include "ui/panel/KeyboardRouter.h"
#include "ui/views/GfEditRect.h"
#include "ui/views/PageView.h"
#include "ui/views/ViewPanelInterface.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/TextArea.h"

namespace {

constexpr int c_whole = GfPainterArea::c_wholeSource;

GfWideString widened(const GfString& text)
{
    // The step through unsigned char keeps bytes above 127 positive: where char is signed, 0xE4
    // would otherwise widen to a negative value instead of 228.
    GfWideString out;
    for (char c : text)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

// A password field's text stays out of the trace; characters without an
// 8-bit form are left out.
GfString traced(const GfWideString& text, bool secret)
{
    GfString out;
    if (secret)
        return out;
    for (wchar_t c : text)
        if (static_cast<uint32_t>(c) <= 255)
            out.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    return out;
}

// The wait before the next repeat, from the repeats already started: 750 ms at 0, 200 ms for 1 to
// 4, 100 ms for 5 to 19, 25 ms from 20 on. stopRepeat sets the count to 0, so the next key begins
// with the long wait again.
uint32_t repeatDelay(int count)
{
    if (count == 0)
        return 750;
    if (count < 5)
        return 200;
    if (count < 20)
        return 100;
    return 25;
}

// Keyboard keys without a character of their own, by Linux key code.
struct KeyChannel {
    uint32_t code;
    uint32_t channel;
};
// channelOfKey searches this only after the character itself has given no channel. Codes 28 and 96
// both lead to Enter.
constexpr KeyChannel c_keyChannels[] = {
    { 14, TextAreaView::Backspace },
    { 28, TextAreaView::Enter },
    { 96, TextAreaView::Enter },
    { 57, TextAreaView::Blank },
    { 102, TextAreaView::Home },
    { 103, TextAreaView::Up },
    { 105, TextAreaView::Left },
    { 106, TextAreaView::Right },
    { 107, TextAreaView::End },
    { 108, TextAreaView::Down },
    { 111, TextAreaView::Delete },
};

} // namespace

// The lock is a member and so is taken before the body counts the scope; the depth therefore
// changes only under the mutex. Scopes nest on one thread, as when the constructor calls
// syncFromModel.
TextAreaView::EditScope::EditScope(TextAreaView& view)
    : m_view(view)
    , m_lock(*view.m_textArea)
{
    ++m_view.m_scopeDepth;
}

TextAreaView::EditScope::~EditScope()
{
    // The queue is moved to a local while the mutex is still held, because another thread may add
    // to m_later as soon as it is released. An inner scope leaves the queue alone: with depth 2 it
    // drops to 1 and nothing is taken.
    std::vector<std::function<void()>> work;
    if (--m_view.m_scopeDepth == 0)
        work.swap(m_view.m_later);
    m_lock.release();
    for (auto& step : work)
        step();
}

TextAreaView::TextAreaView(TextArea* model, View* parent, TimerManager& timers)
    : ButtonView(model, parent)
    , TimerInterface(timers)
    , m_textArea(model)
    , m_editRect(std::make_unique<GfEditRect>(model))
{
    EditScope scope(*this);
    calcTextRect();
    const GfRect text = getTextRect();
    m_editRect->setRect(GfRect { text.left + c_inset, text.top, text.right - c_inset, text.bottom });
    m_editX = text.left + c_inset;
    m_editY = text.top;
    m_editRect->setPasswordChar(model->getPasswordChar());
    syncFromModel();
}

TextAreaView::~TextAreaView()
{
    // The timers call back into timerDone of this object, so they are stopped before its members
    // are destroyed.
    timerStopAll();
}

KeyboardRouter* TextAreaView::router() const
{
    return ViewPanelInterface::get()->textEntryRouter();
}

PageView* TextAreaView::pageView() const
{
    return dynamic_cast<PageView*>(getParent());
}

void TextAreaView::updateGeometry()
{
    if (m_focusController)
        m_focusController->setRect(getClientRect());
    ButtonView::updateGeometry();
    // The field may have moved or grown: the edited text follows its text
    // rectangle.
    EditScope scope(*this);
    const GfRect text = getTextRect();
    // The rectangle is set again only when its position or size differs. A text rectangle 100
    // wide, for instance, must hold an edit rectangle of 94, c_inset being taken off both sides.
    if (text.left + c_inset != m_editX || text.top != m_editY
        || m_editRect->getLocalRect().width() != text.width() - 2 * c_inset
        || m_editRect->getLocalRect().height() != text.height()) {
        m_editRect->setRect(GfRect { text.left + c_inset, text.top, text.right - c_inset, text.bottom });
        m_editX = text.left + c_inset;
        m_editY = text.top;
    }
}

void TextAreaView::createControllers()
{
    if (!m_focusController) {
        m_focusController = std::make_shared<FocusController>(m_textArea);
        // updateGeometry passes the rectangle on only once the controller exists, so a new one is
        // given the current rectangle here.
        m_focusController->setRect(getClientRect());
    }
    ButtonView::createControllers();
}

void TextAreaView::dispatchToControllers(MouseEvent* event)
{
    // The focus controller sees a touch before the button's own controllers do, and only while the
    // field has password level 0.
    if (m_textArea->getPasswordLevel() == 0 && m_focusController)
        m_focusController->handleMouseEvent(event);
    ButtonView::dispatchToControllers(event);
}

bool TextAreaView::canTakeFocus() const
{
    return isVisible() && isEnabled();
}

void TextAreaView::refresh()
{
    if (m_textArea->getCurrentStateIndex() != 0) {
        // A state other than 0 means the field is being edited: it becomes the input focus, and
        // the caret starts visible rather than in the middle of a blink.
        ModelPanelInterface::get()->setInputFocus(m_textArea->getParent(), m_textArea);
        {
            EditScope scope(*this);
            m_cursorOn = 1;
        }
        timerStart(c_blinkMs, 0, BlinkTimer);
    } else {
        {
            EditScope scope(*this);
            m_cursorOn = 0;
        }
        timerStop(BlinkTimer);
        timerStop(RepeatTimer);
    }
    View::refresh();
}

void TextAreaView::hideCursor()
{
    {
        EditScope scope(*this);
        m_cursorOn = 0;
    }
    timerStop(BlinkTimer);
    View::refresh();
}

void TextAreaView::setFocus(bool focus)
{
    Logger::Instance()->Log(LogCat::TextArea, LogLevel::Diag, "TextAreaView::setFocus %d y=%d", focus ? 1 : 0, top);
    // A field already in the wanted state returns here, so a repeated call neither resets the
    // shift state nor sends the channel a second time.
    if (!isVisible() || !isEnabled() || (m_textArea->getCurrentStateIndex() != 0) == focus)
        return;
    m_textArea->setCurrentState(focus ? 1 : 0);
    KeyboardRouter* keyboard = router();
    if (keyboard != nullptr)
        keyboard->resetShiftState();
    {
        // The scope ends before the dispatcher and the keyboard router are called below, which
        // keeps their locks from being taken under the model mutex.
        EditScope scope(*this);
        stopRepeat();
    }
    const uint16_t port = m_textArea->getChannelPort();
    const uint16_t channel = m_textArea->getChannelCode();
    // Only gaining the focus is reported on the channel, and a port or code of 0 means there is
    // nothing to report.
    if (focus && port != 0 && channel != 0)
        ChannelDispatcher::getInstance()->setChannel(port, channel, 1, m_textArea);
    if (keyboard != nullptr)
        keyboard->setKeypadFocus(focus);
}

void TextAreaView::syncFromModel()
{
    EditScope scope(*this);
    if (m_textArea->getInputMask() != nullptr) {
        applyMaskLocked(true);
    } else {
        // The text comes from state 0 whichever state is current; a model without that state gives
        // an empty editor.
        const State* first = m_textArea->getState(0);
        m_editRect->setText(first != nullptr ? first->getText() : GfWideString());
    }
    invalidate();
}

void TextAreaView::applyMask(bool fromModel)
{
    EditScope scope(*this);
    applyMaskLocked(fromModel);
    invalidate();
}

void TextAreaView::stopRepeat()
{
    m_repeatCount = 0;
    m_repeatChannel = 0;
    m_repeatText.clear();
    timerStop(RepeatTimer);
}

bool TextAreaView::hasRoom() const
{
    const uint16_t maximum = m_textArea->getMaxLength();
    // A maximum of 0 means no limit. With a maximum of 8, an insert is let through at 7 characters
    // and refused at 8.
    return maximum == 0 || m_editRect->getText().size() < maximum;
}

GfWideString TextAreaView::shownText() const
{
    // A plain ModelLock is enough here: nothing is queued, and an EditScope could not be opened
    // from a const method.
    ModelLock lock(*m_textArea);
    return m_editRect->getPasswordChar() != 0 ? m_editRect->getDisplay() : m_editRect->getText();
}

void TextAreaView::userInput(int channel, int state, const GfString& text)
{
    if (!isVisible() || !isEnabled())
        return;
    EditScope scope(*this);
    Logger::Instance()->Print("TextAreaView::userInput state=%d channel=%d text=%s", state, channel,
        traced(widened(text), m_editRect->getPasswordChar() != 0).c_str());
    // Keypad keys branch off before the release test below, because some of them act on their
    // release, such as the submit key closing a popup.
    if (channel >= static_cast<int>(FirstKeypadKey) && channel <= static_cast<int>(LastKeypadKey)) {
        handleExternalKey(static_cast<uint32_t>(channel), state);
        return;
    }
    if (state == 0) {
        stopRepeat();
        return;
    }
    handleKey(static_cast<uint32_t>(channel), widened(text));
}

// Carries out one key, then decides whether it repeats. Repeating needs both a non-empty text and
// m_repeatAllowed, which is cleared first and set again for the unmasked channels known here. The
// repeat timer comes back through this method with the stored channel and text, and each round
// raises the count that shortens the next wait.
void TextAreaView::handleKey(uint32_t channel, const GfWideString& text)
{
    m_repeatAllowed = false;
    Logger::Instance()->Print("TextAreaView::handleKey Channel=%u Text=%s", channel,
        traced(text, m_editRect->getPasswordChar() != 0).c_str());
    if (m_textArea->getInputMask() != nullptr) {
        handleMaskedKey(channel, text);
        if (channel == 0)
            stopRepeat();
    } else {
        m_repeatAllowed = true;
        switch (channel) {
        case Character:
            if (hasRoom())
                m_editRect->insert(text);
            break;
        case Blank:
            if (hasRoom())
                m_editRect->insert(GfWideString(L" "));
            break;
        case Enter:
            // In a single-line field Enter submits, while a multi-line field takes it as a line
            // break, subject to the length limit.
            if (m_textArea->isSingleLine())
                submitLocked();
            else if (hasRoom())
                m_editRect->insert(GfWideString(L"\n"));
            break;
        case Up:
            m_editRect->moveCursor(0, -1);
            break;
        case Down:
            m_editRect->moveCursor(0, 1);
            break;
        case Left:
            m_editRect->moveCursor(-1, 0);
            break;
        case Right:
            m_editRect->moveCursor(1, 0);
            break;
        case Backspace:
            m_editRect->backspace();
            break;
        case Delete:
            m_editRect->deleteChar();
            break;
        case Clear:
            m_editRect->clear();
            break;
        case Home:
            m_editRect->cursorHome();
            break;
        case End:
            m_editRect->cursorEnd();
            break;
        default:
            m_repeatAllowed = false;
            Logger::Instance()->Log(
                LogCat::TextArea, LogLevel::Warn, "TextAreaView::handleKey - Unknown channel %u", channel);
            break;
        }
    }
    if (text.empty() || !m_repeatAllowed) {
        stopRepeat();
    } else {
        m_repeatChannel = channel;
        m_repeatText = text;
        timerStart(repeatDelay(m_repeatCount), 1, RepeatTimer);
        ++m_repeatCount;
    }
    invalidate();
}

void TextAreaView::userInputKey(KeyboardEvent& key, int state)
{
    if (!isVisible() || !isEnabled())
        return;
    if (state == 0) {
        EditScope scope(*this);
        stopRepeat();
        return;
    }
    const uint8_t ascii = key.getCharacter();
    const uint32_t channel = channelOfKey(ascii, key.getKeyCode());
    if (channel == 0) {
        Logger::Instance()->Log(
            LogCat::Input, LogLevel::Warn, "TextAreaView::userInputKey: unknown keycode %u", key.getKeyCode());
        return;
    }
    // A single-line field ignores the Up and Down keys (codes 103 and 108) before they can reach
    // the editor or start a repeat.
    if (m_textArea->isSingleLine() && (key.getKeyCode() == 103 || key.getKeyCode() == 108))
        return;
    EditScope scope(*this);
    // The string holds one character whatever ascii is, so it is never empty and a held cursor key
    // can repeat too.
    handleKey(channel, GfWideString(1, static_cast<wchar_t>(ascii)));
}

uint32_t TextAreaView::channelOfKey(uint8_t character, uint32_t keyCode)
{
    // The range starts above the space, so a space (0x20) falls through to the table, where key
    // code 57 gives Blank; 'a' (0x61) gives Character at once.
    if (character >= 0x21 && character <= 0x7E)
        return Character;
    if (character == 13)
        return Enter;
    if (character == 8)
        return Backspace;
    for (const KeyChannel& row : c_keyChannels)
        if (row.code == keyCode)
            return row.channel;
    return 0;
}

void TextAreaView::submitText(CommandData&)
{
    submit();
}

void TextAreaView::submit()
{
    EditScope scope(*this);
    submitLocked();
}

void TextAreaView::abort()
{
    EditScope scope(*this);
    abortLocked();
}

void TextAreaView::submitLocked()
{
    // A pending multi-tap confirmation would otherwise still move the cursor after the field has
    // been emptied.
    timerStop(MultiTapTimer);
    const GfWideString text = extractText(m_editRect->getText());
    finish(text, false);
}

void TextAreaView::abortLocked()
{
    timerStop(MultiTapTimer);
    // Abandoning passes on the editor's text as it is, without the extractText step that
    // submitting takes.
    finish(m_editRect->getText(), true);
}

void TextAreaView::finish(const GfWideString& text, bool aborted)
{
    const GfString name = m_textArea->getName();
    // The name and text are captured by value before the editor is cleared, since the step runs
    // after this method has returned and the mutex is free. The router is looked up only then, and
    // without one the text goes nowhere.
    later([this, name, text, aborted] {
        if (KeyboardRouter* keyboard = router())
            keyboard->finalText(name, text, aborted);
    });
    m_editRect->clear();
    // A masked field can't stay empty after the clear: its mask is laid out again, starting from
    // the model's text.
    if (m_textArea->getInputMask() != nullptr)
        applyMaskLocked(true);
    invalidate();
}

void TextAreaView::timerDone(int id)
{
    EditScope scope(*this);
    switch (id) {
    case BlinkTimer:
        m_cursorOn = m_cursorOn != 0 ? 0 : 1;
        invalidate();
        break;
    case RepeatTimer:
        if (m_repeatChannel != 0 && !m_repeatText.empty()) {
            // handleKey takes the text by reference and may clear or assign m_repeatText while it
            // runs, so it is given a copy.
            const GfWideString text = m_repeatText;
            handleKey(m_repeatChannel, text);
        }
        break;
    case ScrollDelayTimer:
        // The step timer is started only if it isn't running, so a further call from the delay
        // timer doesn't start it anew.
        if (!isTimerRunning(ScrollStepTimer))
            timerStart(c_scrollStepMs, 0, ScrollStepTimer);
        break;
    case ScrollStepTimer:
        if (m_scrollEvent) {
            const ScrollEvent event = *m_scrollEvent;
            handleScrollLocked(&event);
        }
        break;
    case MultiTapTimer:
        // Forgetting the key makes the next press of the same key begin a new character, and Right
        // moves on from the one just confirmed.
        m_lastExternalKey = 0;
        handleMaskedKey(Right, GfWideString());
        invalidate();
        break;
    default:
        break;
    }
}

GfImage* TextAreaView::drawState(State* state, bool)
{
    return ButtonView::drawState(state, false);
}

void TextAreaView::draw(GfPainter& painter)
{
    // Holding the scope while drawing keeps the text and caret from changing between the state
    // image and the text image.
    EditScope scope(*this);
    if (!isVisible() || !isOnScreen())
        return;
    if (!isEnabled())
        painter.setGrey(true);
    const uint8_t alpha = getAlpha();
    const GfRect at = m_textArea->getRect();
    if (GfImage* image = drawState(m_textArea->getCurrentState(), false))
        painter.drawImage(at.left, at.top, image, alpha, 0, 0, c_whole, c_whole);
    // m_editX and m_editY are relative to the field, hence the addition of its own position. A
    // missing image or one without pixels is not drawn.
    if (GfImage* text = m_editRect->render(m_cursorOn != 0); text != nullptr && text->hasPixels())
        painter.drawImage(at.left + m_editX, at.top + m_editY, text, alpha, 0, 0, c_whole, c_whole);
    // Grey is switched off before the overlay, so a disabled field's overlay isn't greyed and the
    // painter doesn't carry the setting on.
    painter.setGrey(false);
    drawCodeOverlay(painter);
}
