/*
 * Draws the viewer button's own state with its subpages on top, and passes geometry and mouse
 * events to the subpage controller. Until createControllers has run there is no controller, and
 * both are skipped for it.
 */
#include "ui/views/SubpageViewerButtonView.h"

#include "base/Logger.h"
#include "ui/controllers/SubpageController.h"
#include "ui/subpages/SubpageViewerButton.h"

#include <atomic>

SubpageViewerButtonView::SubpageViewerButtonView(SubpageViewerButton* viewer, View* parent)
    : ButtonView(viewer, parent)
    , m_viewer(viewer)
{
}

SubpageViewerButtonView::~SubpageViewerButtonView() = default;

void SubpageViewerButtonView::draw(GfPainter& painter)
{
    if (!isOnScreen())
        return;
    ButtonView::draw(painter);
    m_viewer->drawSubpages(painter);
}

void SubpageViewerButtonView::updateGeometry()
{
    ButtonView::updateGeometry();
    // The local shared_ptr keeps the controller alive through the call, even if the member is
    // replaced meanwhile.
    std::shared_ptr<SubpageController> controller = std::atomic_load(&m_controller);
    if (controller)
        controller->setRect(getClientRect());
}

void SubpageViewerButtonView::createControllers()
{
    ButtonView::createControllers();
    // A repeated call keeps the controller already there.
    if (!std::atomic_load(&m_controller))
        std::atomic_store(&m_controller, std::make_shared<SubpageController>(m_viewer));
}

void SubpageViewerButtonView::dispatchToControllers(MouseEvent* event)
{
    if (std::shared_ptr<SubpageController> controller = std::atomic_load(&m_controller))
        controller->handleMouseEvent(event);
}

bool SubpageViewerButtonView::setOnScreen(bool on)
{
    const bool changed = View::setOnScreen(on);
    // The viewer's call stands left of ||, so it runs even when View has already reported a
    // change.
    return m_viewer->onScreenChanged(on) || changed;
}

void SubpageViewerButtonView::playStateSound()
{
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag, "No sound should play for a SubpageViewerButton");
}
