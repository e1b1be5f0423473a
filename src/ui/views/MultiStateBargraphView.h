// The view of a MultiStateBargraph: the level's position picks the state the
// button shows, drawn like a plain button's, with no fill and no slider.
#pragma once

#include "ui/views/BargraphView.h"

class MultiStateBargraph;

class MultiStateBargraphView : public BargraphView {
public:
    MultiStateBargraphView(MultiStateBargraph* model, View* parent);

    using ButtonView::draw;
    void draw(GfPainter& painter) override;
    // Makes the state of the position current; the position is not kept.
    void setLevelPosition(float position) override;
    void updateSlider() override { }

private:
    MultiStateBargraph* m_multiState;
};
