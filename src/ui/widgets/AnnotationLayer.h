// Annotation over a button of another kind (a virtual-PC button): the
// drawing settings, the link to the annotation host, the palette and the
// touch controller of an annotation button, lent to that button and its view.
// The annotation library makes layers (the button's library does not know
// it); the program installs the maker at start-up. Without a maker a button
// has no layer and its annotation tokens are logged and dropped.
//
// The button's model owns its layer from construction (the project's tokens
// come before any view); its view attaches itself as the surface while it
// lives and hands on focus, touches, keys and palette channels.
#pragma once

#include "base/GfString.h"
#include "graphics/GfRect.h"

#include <cstdint>
#include <memory>

class Button;
class CommandData;
class MouseEvent;

class AnnotationLayer {
public:
    // What a layer asks of the view it lies on.
    class Surface {
    public:
        virtual ~Surface() = default;
        // Visible and enabled.
        virtual bool surfaceUsable() const = 0;
        // Visible, enabled and on screen.
        virtual bool surfaceShown() const = 0;
        // The page's input focus to the button.
        virtual void takeSurfaceFocus() = 0;
        // Drawing turned on or off: the surface's own controllers follow.
        virtual void annotationModeChanged() = 0;
    };

    using Maker = std::unique_ptr<AnnotationLayer> (*)(Button& model);
    static void setMaker(Maker maker);
    static bool hasMaker();
    // Null without a maker.
    static std::unique_ptr<AnnotationLayer> make(Button& model);

    virtual ~AnnotationLayer() = default;

    // The project's "ea", "ha" and "pa"; false for other tokens.
    virtual bool setParameter(int token, const char* text) = 0;
    // The annotation messages (host, port, clear, the "^TNB-" family and
    // its query); false for other ids.
    virtual bool executeCommand(CommandData& command) = 0;

    // The view, once made; null before it goes. Not owned.
    virtual void attach(Surface* surface) = 0;
    virtual void updateGeometry(const GfRect& client) = 0;
    virtual void dispatchToControllers(MouseEvent* event) = 0;
    virtual void setFocus(bool gained) = 0;
    // The view came on screen or left it.
    virtual void setOnScreen(bool on) = 0;
    // Touches and keys belong to the drawing while it is on.
    virtual bool annotationMode() const = 0;
    virtual void keyInput(int keyCode, int character, bool down) = 0;
    virtual void textInput(int channel, bool pressed, const GfString& text) = 0;
    virtual void annotationInput(int channel, bool pressed) = 0;
    virtual void colorInput(int code, uint32_t colour) = 0;
    virtual void levelInput(int code, int value) = 0;
    // The annotation host follows a host typed for the button.
    virtual void setHost(const GfString& host) = 0;
};
