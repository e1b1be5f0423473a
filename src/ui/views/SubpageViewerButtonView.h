// The view of a subpage viewer: the button's own state, then the viewer's
// subpages clipped to its client rectangle with the scroll bar over them.
// Its one controller hands every touch to the viewer; on-screen changes go
// to the viewer too, which tells the layout thread.
#pragma once

#include "ui/views/ButtonView.h"

#include <memory>

class SubpageController;
class SubpageViewerButton;

class SubpageViewerButtonView : public ButtonView {
public:
    SubpageViewerButtonView(SubpageViewerButton* viewer, View* parent);
    ~SubpageViewerButtonView() override;

    bool isSubpageViewer() const override { return true; }
    using ButtonView::draw;
    void draw(GfPainter& painter) override;
    void updateGeometry() override;
    void createControllers() override;
    bool hasControllers() const override { return true; }
    void dispatchToControllers(MouseEvent* event) override;
    bool setOnScreen(bool on) override;
    void playStateSound() override;
    bool hasVideoWindow() const override { return false; }

private:
    SubpageViewerButton* m_viewer;
    std::shared_ptr<SubpageController> m_controller;
};
