/*
 * Passes a button's settings, commands and input on to an annotation model it owns and to the view
 * that model holds. Parameters and commands go to the model whether or not there is a view. Focus,
 * geometry, mouse, key and level input reach the view only from an attach with a surface until an
 * attach with null, and are dropped at other times. The view pointer is not kept here but asked of
 * the model on each call, so the model stays its one owner.
 */
#include "annotation/DesktopAnnotation.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationController.h"
#include "annotation/DesktopAnnotationView.h"
#include "event/CommandData.h"

namespace {

// Both ranges include their ends: 84 and 263 are taken, 85 and 262 are not. executeCommand leaves
// an id outside them to its caller by returning false.
bool isAnnotationMessage(uint32_t id)
{
    return (id >= 81 && id <= 84) || (id >= 263 && id <= 277);
}

} // namespace

DesktopAnnotation::DesktopAnnotation(Button& button, ServiceRef<SetupInterface> setup, TimerManager& timers)
    : m_button(button)
    , m_setup(setup)
    , m_timers(timers)
    , m_settings(std::make_unique<Annotation>(button.getParent(), setup, timers))
{
    // A desktop is not drawn on unless the project asks for it.
    m_settings->setParameter(Annotation::EnableToken, "0", nullptr, 256, 256);
}

DesktopAnnotation::~DesktopAnnotation() = default;

void DesktopAnnotation::setColorPickerMaker(AnnotationColorPicker::Maker maker)
{
    m_settings->setColorPickerMaker(std::move(maker));
}

AnnotationView* DesktopAnnotation::view() const
{
    return m_settings->getAnnotationView();
}

bool DesktopAnnotation::setParameter(int token, const char* text)
{
    // Only these three tokens may be changed from outside. False tells the caller that the token
    // was not used here; true says only that it was passed on, not that its text was valid.
    if (token != Annotation::EnableToken && token != Annotation::HostToken && token != Annotation::PortToken)
        return false;
    m_settings->setParameter(token, text, nullptr, 256, 256);
    return true;
}

bool DesktopAnnotation::executeCommand(CommandData& command)
{
    if (!isAnnotationMessage(command.id))
        return false;
    m_settings->executeCommand(command);
    return true;
}

void DesktopAnnotation::attach(Surface* surface)
{
    if (surface == nullptr) {
        // Its timers and link end with it.
        m_settings->setView(nullptr);
        return;
    }
    auto made = std::make_unique<DesktopAnnotationView>(m_settings.get(), &m_button, surface, m_setup, m_timers);
    // The raw pointer is taken before the move, which leaves made empty. The controllers are
    // created only once the model holds the view.
    DesktopAnnotationView* view = made.get();
    m_settings->setView(std::move(made));
    view->createControllers();
}

void DesktopAnnotation::updateGeometry(const GfRect& client)
{
    // Does nothing without a view or while the view has no drawing controller; the rectangle is
    // not remembered for later.
    if (AnnotationView* v = view())
        if (AnnotationController* drawing = v->annotationController())
            drawing->setRect(client);
}

void DesktopAnnotation::dispatchToControllers(MouseEvent* event)
{
    // Only the drawing: the button's own view moves the focus.
    if (AnnotationView* v = view())
        if (AnnotationController* drawing = v->annotationController())
            drawing->handleMouseEvent(event);
}

void DesktopAnnotation::setFocus(bool gained)
{
    if (AnnotationView* v = view())
        v->setFocus(gained);
}

void DesktopAnnotation::setOnScreen(bool)
{
    // As an annotation button's view does; the link stays as it is.
    if (AnnotationView* v = view())
        v->resetColorPicker();
}

bool DesktopAnnotation::annotationMode() const
{
    // Without a view the answer is false, whatever the model's settings say.
    AnnotationView* v = view();
    return v != nullptr && v->annotationMode();
}

void DesktopAnnotation::keyInput(int keyCode, int character, bool down)
{
    if (AnnotationView* v = view())
        v->keyInput(keyCode, character, down);
}

void DesktopAnnotation::textInput(int channel, bool pressed, const GfString& text)
{
    if (AnnotationView* v = view())
        v->textInput(channel, pressed, text);
}

void DesktopAnnotation::annotationInput(int channel, bool pressed)
{
    if (AnnotationView* v = view())
        v->annotationInput(channel, pressed);
}

void DesktopAnnotation::colorInput(int code, uint32_t colour)
{
    if (AnnotationView* v = view())
        v->colorInput(code, colour);
}

void DesktopAnnotation::levelInput(int code, int value)
{
    if (AnnotationView* v = view())
        v->levelInput(code, value);
}

void DesktopAnnotation::setHost(const GfString& host)
{
    if (AnnotationView* v = view())
        v->setHost(host);
}
