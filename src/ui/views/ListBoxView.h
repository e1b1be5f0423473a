// The view of a list box: a button view that, once on screen, lets the box
// show its feedback. The box paints nothing itself; its cells are ordinary
// buttons with their own views.
#pragma once

#include "ui/views/ButtonView.h"

class ListBox;

class ListBoxView : public ButtonView {
public:
    ListBoxView(ListBox* box, View* parent);

    bool setOnScreen(bool on) override;

private:
    ListBox* m_box;
};
