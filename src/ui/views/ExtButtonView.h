// The view of a hard button: nothing on the screen; invalidating it sets the
// button's LED from its current state (on for any state but the first).
#pragma once

#include "ui/views/ButtonView.h"

class ExtButton;

class ExtButtonView : public ButtonView {
public:
    ExtButtonView(ExtButton* button, View* parent);
    ~ExtButtonView() override;

    using ButtonView::draw;
    void draw(GfPainter& painter) override;
    void invalidateRect(const GfRect& r) override;

    // Where the LEDs go: the platform's input manager, or a test's recorder.
    using LedControl = void (*)(int id, int onTime, int offTime, int repeat, int state);
    static void setLedControl(LedControl control);

private:
    ExtButton* m_button;
};
