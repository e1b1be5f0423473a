// The project element of type "textArea": an editable text field on a page or
// popup. The user types into it from the system keyboard and keypad popups,
// a USB or console keyboard or the panel's keypad keys; the finished text
// goes to the master on port 1 as the field's name (default "KEYB-", always
// ending with "-") followed by the text, or by "ABORT" when the entry is
// abandoned. The field reports only on submit and abort, never while typing.
//
// The model keeps the field's settings (single or multiple lines, password
// character, maximum length, input mask) and takes the text-field commands;
// the editing itself is its view's (TextAreaView). The text of the first
// state is the field's text as the project or the master set it; the current
// state follows the input focus (state 1 focused).
//
// Threads: commands on the command parser, touches, keys and navigation on
// "EventLoop", drawing on "GraphicDraw". The maximum length and the mask
// change under the model mutex, which the view's edits and drawing hold.
#pragma once

#include "ui/widgets/Button.h"
#include "ui/widgets/InputMask.h"

#include <atomic>
#include <cstdint>
#include <memory>

class TextAreaView;

class TextArea : public Button {
public:
    enum TextAreaToken : int { DisplayType = 46, PasswordChar = 47, MaxLength = 48, InputMaskText = 49 };
    enum CommandId : uint32_t { SetFocus = 65, Submit = 66, SetMaxLength = 69, SetInputMask = 70 };

    explicit TextArea(Model* parent, TimerManager& timers = programTimers());
    ~TextArea() override;

    void realize() override;
    ModelView* createView(ModelView* parentView) override;
    void redrawState(State* state) override;
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;
    void executeCommand(CommandData& command) override;
    void handleNavigation(NavigationEvent* event) override;
    bool acceptsScroll() const override { return true; }
    void handleScroll(ScrollEvent* event) override;

    // Replaces the mask whole; an empty text leaves the field free text.
    void setInputMask(const char* text);
    // The mask, or null. Read and use it under the model mutex.
    InputMask* getInputMask() const { return m_inputMask.get(); }
    bool hasInputMask() const;
    uint32_t getPasswordChar() const { return m_passwordChar.load(); }
    bool isSingleLine() const { return m_singleLine.load(); }
    uint16_t getMaxLength() const { return m_maxLength.load(); }
    TextAreaView* getTextAreaView() const;

private:
    std::atomic<bool> m_singleLine { true };
    std::atomic<uint32_t> m_passwordChar { 0 };
    std::atomic<uint16_t> m_maxLength { 0 };
    std::unique_ptr<InputMask> m_inputMask;
    TimerManager* m_viewTimers; // never null
};
