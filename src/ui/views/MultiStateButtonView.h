// The view of a multi-state button: a button view that has its button
// evaluate the feedback again whenever it goes on or off screen, so a fast
// auto-repeating animation runs only while it can be seen.
#pragma once

#include "ui/views/ButtonView.h"

class MultiStateButton;

class MultiStateButtonView : public ButtonView {
public:
    MultiStateButtonView(MultiStateButton* button, View* parent);

    bool setOnScreen(bool on) override;
};
