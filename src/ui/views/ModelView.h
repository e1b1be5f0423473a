// The face of an element's view as its model sees it. The views and their
// controllers (View, ButtonView) implement it; every operation does nothing
// by default, so a model without a view, or with a view that has no part in
// some change, needs no special case.
//
// The model calls these with its model mutex held only where noted; a view
// may take the model mutex itself (it is recursive).
#pragma once

#include "graphics/GfRect.h"

#include <cstdint>

class CommandData;
class MouseEvent;

class ModelView {
public:
    virtual ~ModelView() = default;

    // The view's own rectangle (screen pixels), after the model's changed.
    virtual void setRect(const GfRect& rect) { (void)rect; }
    virtual void calcTextRect() { }
    virtual void updateGeometry() { }
    // Queues the view's rectangle for redrawing; refresh also re-evaluates
    // what the view shows first.
    virtual void invalidate() { }
    virtual void refresh() { invalidate(); }
    virtual void enabledChanged() { }
    virtual void visibilityChanged() { }
    virtual bool isOnScreen() const { return false; }
    virtual bool isTextArea() const { return false; }
    // "^CUR" and the like: commands for the view itself.
    virtual void executeViewCommand(CommandData& command) { (void)command; }
    // Text areas take "^BSM".
    virtual void submitText(CommandData& command) { (void)command; }

    // Button views.
    virtual void createControllers() { }
    virtual void playStateSound() { }
    virtual void stopLevelRamp() { }
    // True when the view took the event.
    virtual bool handleMouseEvent(MouseEvent* event)
    {
        (void)event;
        return false;
    }
    // Where the current state's text is laid out, relative to the view.
    virtual GfRect getTextRect() const { return GfRect(); }
    // The view's opacity combined with its parents' (255 opaque).
    virtual uint8_t getAlpha() const { return 255; }
};
