// A hard (external) button of the project: a button element without pixels.
// It has states, a channel and controllers like any button; its view draws
// nothing and shows the button's feedback on the hard button's LED.
#pragma once

#include "ui/widgets/Button.h"

class ExtButton : public Button {
public:
    explicit ExtButton(TimerManager& timers = programTimers());
    ~ExtButton() override;

    ModelView* createView(ModelView* parentView) override;
};
