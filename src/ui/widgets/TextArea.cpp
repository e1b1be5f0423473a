#include "ui/widgets/TextArea.h"

#include "event/CommandData.h"
#include "event/NavigationEvent.h"
#include "ui/views/TextAreaView.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "xml/XmlParser.h"

#include <cstring>

namespace {

constexpr uint16_t c_cursorLeft = 206;
constexpr uint16_t c_cursorRight = 207;

} // namespace

TextArea::TextArea(Model* parent, TimerManager& timers)
    : Button(parent, timers)
    , m_viewTimers(&timers)
{
    parseFeedbackType("focus");
}

TextArea::~TextArea()
{
    // The view goes first: its timers and drawing read the mask.
    setView(nullptr);
    ModelLock lock(*this);
    m_inputMask.reset();
}

void TextArea::realize()
{
    GfString name = getName();
    if (name.empty())
        name = "KEYB-";
    else if (name.back() != '-')
        name += "-";
    if (name != getName())
        Button::setParameter(Model::Name, name.c_str(), nullptr, c_FixedOne, c_FixedOne);
    Button::realize();
}

ModelView* TextArea::createView(ModelView* parentView)
{
    auto view = std::make_unique<TextAreaView>(this, dynamic_cast<View*>(parentView), *m_viewTimers);
    TextAreaView* made = view.get();
    setView(std::move(view));
    made->createControllers();
    made->updateGeometry();
    return made;
}

TextAreaView* TextArea::getTextAreaView() const
{
    return dynamic_cast<TextAreaView*>(getView());
}

void TextArea::redrawState(State* state)
{
    if (TextAreaView* view = getTextAreaView(); view != nullptr && state != nullptr && state == getState(0))
        view->syncFromModel();
    Model::redrawState(state);
}

bool TextArea::hasInputMask() const
{
    ModelLock lock(*this);
    return m_inputMask != nullptr;
}

void TextArea::setInputMask(const char* text)
{
    ModelLock lock(*this);
    m_inputMask.reset();
    if (text != nullptr && text[0] != '\0')
        m_inputMask = std::make_unique<InputMask>(text);
}

bool TextArea::setParameter(
    int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    if (text == nullptr)
        text = "";
    switch (token) {
    case FeedbackType:
        parseFeedbackType("focus");
        return true;
    case StringOutput:
    case StringOutputPort:
    case CommandOutput:
    case CommandOutputPort:
        return true;
    case DisplayType:
        m_singleLine.store(std::strcmp(text, "multiple") != 0);
        return true;
    case PasswordChar:
        m_passwordChar.store(static_cast<unsigned char>(text[0]));
        return true;
    case MaxLength: {
        ModelLock lock(*this);
        m_maxLength.store(static_cast<uint16_t>(XmlParser::toUnsigned(text)));
        return true;
    }
    case InputMaskText:
        setInputMask(text);
        return true;
    default:
        return Button::setParameter(token, text, attributes, xScale, yScale);
    }
}

void TextArea::executeCommand(CommandData& command)
{
    const uint16_t word = command.record<CmdWordsRecord>().values[0];
    switch (command.id) {
    case SetFocus: {
        TextAreaView* view = getTextAreaView();
        if (view == nullptr || getParent() == nullptr)
            return;
        if (word != 0)
            ModelPanelInterface::get()->setInputFocus(getParent(), this);
        else if (getCurrentStateIndex() != 0)
            ModelPanelInterface::get()->releaseInputFocus(getParent(), this);
        return;
    }
    case Submit:
        if (TextAreaView* view = getTextAreaView())
            view->submit();
        return;
    case SetMaxLength: {
        ModelLock lock(*this);
        m_maxLength.store(word);
        return;
    }
    case SetInputMask: {
        // The mask is a short text: the record's text is bounded by its size.
        CmdTextRecord& record = command.record<CmdTextRecord>();
        record.text[sizeof record.text - 1] = '\0';
        setInputMask(record.text);
        if (TextAreaView* view = getTextAreaView(); view != nullptr && hasInputMask())
            view->applyMask(true);
        return;
    }
    default:
        Button::executeCommand(command);
        return;
    }
}

void TextArea::handleNavigation(NavigationEvent* event)
{
    TextAreaView* view = getTextAreaView();
    const uint32_t direction = event != nullptr ? event->getDirection() : 0;
    if (view != nullptr && (direction == 1 || direction == 2)) {
        view->userInput(direction == 1 ? c_cursorLeft : c_cursorRight, 1, GfString());
        return;
    }
    Button::handleNavigation(event);
}

void TextArea::handleScroll(ScrollEvent* event)
{
    TextAreaView* view = getTextAreaView();
    if (view != nullptr && hasInputMask())
        view->handleScroll(event);
}
