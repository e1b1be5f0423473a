// The view of a TextArea: it owns the field's edit rectangle (GfEditRect),
// turns the editing channels (201-216: characters, cursor moves, backspace,
// delete, clear, home, end) and keyboard keys that reach the focused view
// into edits of it, blinks the caret while the field has the focus, repeats
// a held key, draws the field's state without its text and the rectangle's
// image over it, and submits or abandons the text. Under an input mask it
// edits position by position (TextAreaViewMask.cpp); the panel keypad's keys
// 950-969 with their multi-tap letters and the scroll keys' character
// stepping are in TextAreaViewKeypad.cpp.
//
// Timers: 1 the caret's 500 ms blink, 2 the key repeat (750, 200, 100, then
// 25 ms), 3 and 4 the scroll repeat (2 s, then every 100 ms), 5 the
// multi-tap confirmation (1.5 s).
//
// Threads: input and focus on "EventLoop", "^BSM" on the command parser, the
// timers on the timer threads, drawing on "GraphicDraw". Every edit, timer
// callback and the drawing hold the model mutex, so they are serialised with
// each other. What an edit does outside the field (the text to the master,
// moving the focus, a digit handed to the next field, closing a popup) is
// queued while the mutex is held and runs after it is let go, so that the
// dispatchers' and the other fields' locks are never taken under it.
#pragma once

#include "base/GfString.h"
#include "base/TimerInterface.h"
#include "ui/panel/ScrollEvent.h"
#include "ui/views/ButtonView.h"
#include "ui/widgets/Model.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FocusController;
class GfEditRect;
class InputMaskToken;
class KeyboardRouter;
class PageView;
class TextArea;

class TextAreaView : public ButtonView, public TimerInterface {
public:
    enum Channel : uint32_t {
        Character = 201,
        Blank = 202,
        Enter = 203,
        Up = 204,
        Down = 205,
        Left = 206,
        Right = 207,
        Backspace = 208,
        Delete = 209,
        Clear = 210,
        Home = 215,
        End = 216,
        FirstKeypadKey = 950,
        LastKeypadKey = 969
    };
    enum TimerId : int {
        BlinkTimer = 1,
        RepeatTimer = 2,
        ScrollDelayTimer = 3,
        ScrollStepTimer = 4,
        MultiTapTimer = 5
    };
    static constexpr uint32_t c_blinkMs = 500;
    static constexpr uint32_t c_scrollDelayMs = 2000;
    static constexpr uint32_t c_scrollStepMs = 100;
    static constexpr uint32_t c_multiTapMs = 1500;
    // Gap between the field's text rectangle and the edited text, each side.
    static constexpr int c_inset = 3;

    TextAreaView(TextArea* model, View* parent, TimerManager& timers = programTimers());
    ~TextAreaView() override;

    bool isTextArea() const override { return true; }
    using ButtonView::draw;
    void draw(GfPainter& painter) override;
    // The state without its text: the edited text is drawn over it.
    GfImage* drawState(State* state, bool withText) override;
    void updateGeometry() override;
    void createControllers() override;
    void dispatchToControllers(MouseEvent* event) override;
    void refresh() override;
    void hideCursor();
    void setFocus(bool focus) override;
    bool canTakeFocus() const override;
    void finishTextEntry() override { submit(); }
    void abandonTextEntry() override { abort(); }
    void submitText(CommandData& command) override;
    void submit();
    void abort();
    void userInput(int channel, int state, const GfString& text) override;
    void userInputKey(KeyboardEvent& key, int state) override;
    // The editing channel of a keyboard's key (its character, else its Linux
    // key code), as the popups' key buttons send it; 0 for none.
    static uint32_t channelOfKey(uint8_t character, uint32_t keyCode);
    void timerDone(int id) override;

    // The first state's text into the editor (through the mask when set).
    void syncFromModel();
    // Rebuilds the shown text from the first state's text or from nothing.
    void applyMask(bool fromModel);
    void handleScroll(ScrollEvent* event);

    // What the tests and the benchmark look at; read under the model mutex.
    GfEditRect& editRect() { return *m_editRect; }
    // The text as the field shows it now (a password as its characters).
    GfWideString shownText() const;
    uint16_t getMaskPos() const { return m_maskPos; }
    bool isCursorOn() const { return m_cursorOn != 0; }
    bool getShift() const { return m_shift; }
    int getRepeatCount() const { return m_repeatCount; }
    // The text submit would send: under a mask only the filled positions and
    // the literals; empty is the count of empty positions.
    GfWideString extractText(const GfWideString& display, int* empty = nullptr) const;

private:
    // The model mutex for one entry point; the work queued under it runs
    // when the outermost scope ends, with the mutex let go.
    class EditScope {
    public:
        explicit EditScope(TextAreaView& view);
        ~EditScope();
        EditScope(const EditScope&) = delete;
        EditScope& operator=(const EditScope&) = delete;

    private:
        TextAreaView& m_view;
        ModelLock m_lock;
    };
    void later(std::function<void()> work) { m_later.push_back(std::move(work)); }

    void handleKey(uint32_t channel, const GfWideString& text);
    void stopRepeat();
    bool hasRoom() const;
    void submitLocked();
    void abortLocked();
    void finish(const GfWideString& text, bool aborted);
    PageView* pageView() const;
    KeyboardRouter* router() const;

    // Masked editing (TextAreaViewMask.cpp).
    InputMaskToken* tokenAt(uint32_t index) const;
    uint16_t tokenCount() const;
    // The display column of a position: the widths of the positions before it.
    int columnOf(uint32_t index) const;
    void placeCursor();
    void firstPosition();
    void lastPosition();
    void nextPosition();
    void prevPosition();
    bool acceptChar(uint32_t c);
    void handleMaskedKey(uint32_t channel, const GfWideString& text);
    void typeIntoRange(InputMaskToken& token, wchar_t c);
    // The position shows "_" again.
    void blankPosition(InputMaskToken& token);
    void applyMaskLocked(bool fromModel);

    // Keypad keys and character stepping (TextAreaViewKeypad.cpp).
    void handleExternalKey(uint32_t channel, int state);
    GfString converNumericKeyToString(uint32_t channel) const;
    void handleScrollLocked(const ScrollEvent* event);
    wchar_t charUnderCursor() const;
    wchar_t getNextChar(wchar_t c) const;
    wchar_t getPrevChar(wchar_t c) const;
    wchar_t stepChar(wchar_t c, int step, const char* word) const;
    void closeSystemPopup();

    TextArea* m_textArea;
    int m_editX = 0;
    int m_editY = 0;
    bool m_repeatAllowed = false;
    int m_cursorOn = 0;
    std::unique_ptr<GfEditRect> m_editRect;
    GfWideString m_repeatText;
    uint32_t m_repeatChannel = 0;
    int m_repeatCount = 0;
    uint16_t m_maskPos = 0;
    std::shared_ptr<FocusController> m_focusController;
    std::optional<ScrollEvent> m_scrollEvent;
    bool m_scrolling = false;
    uint32_t m_lastExternalKey = 0;
    bool m_shift = false;
    // Under the model mutex.
    int m_scopeDepth = 0;
    std::vector<std::function<void()>> m_later;
};
