// The view of a grid box: a button view that, once on screen, lets the box
// show its feedback. The cells are ordinary buttons with their own views.
#pragma once

#include "ui/views/ButtonView.h"

class GridBox;

class GridBoxView : public ButtonView {
public:
    GridBoxView(GridBox* box, View* parent);

    bool setOnScreen(bool on) override;

private:
    GridBox* m_box;
};
