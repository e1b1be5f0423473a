/*
 * Ties an annotation view to a button and a surface it does not own: the drawing area is read
 * afresh from the button, and the surface hears of a mode change only after the base class has
 * synced its controllers.
 */
#include "annotation/DesktopAnnotationView.h"

#include "ui/widgets/Button.h"

DesktopAnnotationView::DesktopAnnotationView(Annotation* settings, Button* button, AnnotationLayer::Surface* surface,
    ServiceRef<SetupInterface> setup, TimerManager& timers)
    : AnnotationView(settings, nullptr, setup, timers)
    , m_button(button)
    , m_surface(surface)
{
}

void DesktopAnnotationView::syncControllers()
{
    AnnotationView::syncControllers();
    m_surface->annotationModeChanged();
}

GfRect DesktopAnnotationView::drawingRect() const
{
    return m_button->getRect();
}
