// The annotation view a desktop annotation layer keeps for a virtual-PC
// button: it is never drawn and lies in no page; whether it may draw, where
// the focus goes and the drawing area come from the button's own view (the
// layer's surface) and model.
#pragma once

#include "annotation/AnnotationView.h"
#include "core/ServiceRef.h"
#include "ui/widgets/AnnotationLayer.h"

#include <atomic>

class Button;

class DesktopAnnotationView : public AnnotationView {
public:
    // Neither the button nor the surface is owned; both outlive this view.
    DesktopAnnotationView(Annotation* settings, Button* button, AnnotationLayer::Surface* surface,
        ServiceRef<SetupInterface> setup, TimerManager& timers);

    bool usable() const override { return m_surface->surfaceUsable(); }
    void syncControllers() override;

protected:
    bool settable() const override { return m_surface->surfaceShown(); }
    void takeFocus() override { m_surface->takeSurfaceFocus(); }
    GfRect drawingRect() const override;

private:
    Button* m_button;
    AnnotationLayer::Surface* m_surface;
};
