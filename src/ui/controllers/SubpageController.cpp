#include "ui/controllers/SubpageController.h"

#include "ui/subpages/SubpageViewerButton.h"

SubpageController::SubpageController(SubpageViewerButton* viewer)
    : m_viewer(viewer)
{
}

void SubpageController::handleMouseEvent(MouseEvent* event)
{
    if (!m_ignoreEvents.load())
        m_viewer->handleTouch(event);
}
