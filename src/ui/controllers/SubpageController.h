// The controller of a subpage viewer: every view-relative touch of the
// viewer goes to the viewer's own routing (SubpageViewerButton::handleTouch).
#pragma once

#include "ui/controllers/Controller.h"

class SubpageViewerButton;

class SubpageController : public Controller {
public:
    explicit SubpageController(SubpageViewerButton* viewer);

    void handleMouseEvent(MouseEvent* event) override;

private:
    SubpageViewerButton* m_viewer;
};
