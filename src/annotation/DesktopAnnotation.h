// Annotation over a virtual-PC button: the annotation layer the program
// installs for the buttons of the remote-desktop library. It keeps an
// annotation model of its own for the settings the project and the commands
// give (host, port, whether drawing is allowed, off unless the project says
// "ea") and for the palette on port 0, and, while the button has a view, a
// DesktopAnnotationView that turns touches and keys into lines for the
// annotation host while drawing is on.
#pragma once

#include "annotation/AnnotationColorPicker.h"
#include "core/ServiceRef.h"
#include "ui/widgets/AnnotationLayer.h"

#include <memory>

class Annotation;
class AnnotationView;
class SetupInterface;
class TimerManager;

class DesktopAnnotation : public AnnotationLayer {
public:
    // The button is not owned and outlives the layer (its model owns it).
    // setup: the setup pages that name the palette's system keyboards; the
    // view's timers go to the manager given.
    DesktopAnnotation(Button& button, ServiceRef<SetupInterface> setup, TimerManager& timers);
    ~DesktopAnnotation() override;

    // Each view's colour picker; set before the view is made.
    void setColorPickerMaker(AnnotationColorPicker::Maker maker);

    bool setParameter(int token, const char* text) override;
    bool executeCommand(CommandData& command) override;
    void attach(Surface* surface) override;
    void updateGeometry(const GfRect& client) override;
    void dispatchToControllers(MouseEvent* event) override;
    void setFocus(bool gained) override;
    void setOnScreen(bool on) override;
    bool annotationMode() const override;
    void keyInput(int keyCode, int character, bool down) override;
    void textInput(int channel, bool pressed, const GfString& text) override;
    void annotationInput(int channel, bool pressed) override;
    void colorInput(int code, uint32_t colour) override;
    void levelInput(int code, int value) override;
    void setHost(const GfString& host) override;

    Annotation& settings() { return *m_settings; }
    // Null while the button has no view.
    AnnotationView* view() const;

private:
    Button& m_button;
    ServiceRef<SetupInterface> m_setup;
    TimerManager& m_timers;
    std::unique_ptr<Annotation> m_settings;
};
