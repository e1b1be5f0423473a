// The view of an annotation button. It draws the button's states like any
// button view and does not draw strokes itself: it turns the user's drawing
// into lines for the annotation host through its AnnotationConnection. It
// keeps the drawing settings (pen colour, width, style and opacity, canvas,
// tool, polygon sides, font size), opens the link while the button holds
// the page's text-input focus, answers the channels and levels of an
// on-page tool palette on port 0 and keeps that palette's feedback up to
// date, and offers keyboards for the host's address and port.
#pragma once

#include "annotation/AnnotationColorPicker.h"
#include "annotation/AnnotationConnection.h"
#include "base/GfString.h"
#include "base/TimerInterface.h"
#include "core/ServiceRef.h"
#include "graphics/GfRect.h"
#include "graphics/GfRgb.h"
#include "ui/views/ButtonView.h"

#include <atomic>
#include <cstdint>
#include <memory>

class Annotation;
class AnnotationController;
class FocusController;
class KeyboardEvent;
class SetupInterface;

class AnnotationView : public ButtonView, public AnnotationConnection::Owner, public TimerInterface {
public:
    static constexpr int c_opacityTimerId = 1;
    static constexpr uint32_t c_opacityMs = 250;

    // setup: the setup pages that name the palette's system keyboards.
    AnnotationView(Annotation* model, View* parent, ServiceRef<SetupInterface> setup, TimerManager& timers);
    ~AnnotationView() override;

    bool isAnnotation() const override { return true; }
    void updateGeometry() override;
    void createControllers() override;
    bool hasControllers() const override { return true; }
    void dispatchToControllers(MouseEvent* event) override;
    // Coming on screen or leaving it resets the colour picker.
    bool setOnScreenWithMedia(bool on, bool mediaAllowed) override;
    void resetColorPicker();
    void setFocus(bool gained) override;
    bool canTakeFocus() const override;
    void userInput(int channel, int state, const GfString& text) override;
    void userInputKey(KeyboardEvent& key, int state) override;
    void colorInput(int code, uint32_t colour) override;
    void levelInput(int code, int value) override;
    void timerDone(int id) override;

    bool isLinkActive() const { return m_active.load(); }
    // Visible and enabled: the focus opens the link and the palette reaches
    // the view only then.
    virtual bool usable() const { return isVisible() && isEnabled(); }
    void keyInput(int keyCode, int character, bool down);
    void textInput(int channel, bool pressed, const GfString& text);
    virtual void syncControllers();
    void annotationInput(int channel, bool pressed);

    // The link.
    void connectHost();
    void sendSettings() override;
    void setHost(const GfString& host);
    void setPort(unsigned port);
    void disableLink();

    // The settings the commands change; each only while the view is visible,
    // on screen and enabled.
    void setPenStyle(unsigned style);
    void setCanvas(unsigned canvas);
    void setPenWidth(unsigned width);
    void setPenColor(GfRgb colour);
    void setPenOpacity(unsigned value);
    void setTool(unsigned tool, unsigned sides);
    void setFontSize(unsigned size);
    void typeText(const GfWideString& text);
    void undoAnnotation() { m_connection->undoAnnotation(); }
    void undoAll() { m_connection->undoAll(); }
    void redoAnnotation() { m_connection->redoAnnotation(); }
    void redoAll() { m_connection->redoAll(); }
    void clearAnnotation() { m_connection->clearAnnotation(); }
    void clearAll() { m_connection->clearAll(); }
    void saveAnnotation() { m_connection->saveAnnotation(); }
    void printAnnotation() { m_connection->printAnnotation(); }
    void flush() { m_connection->flush(); }

    // The palette's feedback on port 0.
    void publishLevels();
    void publishToolbar();
    void showHostKeyboard();
    void showPortKeyboard();

    GfRgb penColor() const { return m_penColor.load(); }
    unsigned penWidth() const { return m_penWidth.load(); }
    unsigned penStyle() const { return m_penStyle.load(); }
    unsigned canvas() const { return m_canvas.load(); }
    unsigned tool() const { return m_tool.load(); }
    unsigned opacity() const { return m_opacity.load(); }
    unsigned polygonSides() const { return m_polygonSides.load(); }
    unsigned fontSize() const { return m_fontSize.load(); }
    bool annotationMode() const { return m_annotationMode.load(); }
    GfString host() const { return m_host; }
    unsigned port() const { return m_port.load(); }
    AnnotationConnection& connection() { return *m_connection; }
    AnnotationController* annotationController() const { return m_annotationController.get(); }

protected:
    // A view that lends its drawing to another button's view (a virtual-PC
    // button's) answers these for that view.
    virtual bool settable() const { return usable() && isOnScreen(); }
    virtual void takeFocus();
    // The drawing area the host is told of.
    virtual GfRect drawingRect() const;

private:
    void feedback(int channel, bool on);
    static void publishLevel(uint16_t level, unsigned value);
    void afterAddressChange();
    // The pen colour on the picker, its alpha byte replaced by opacity.
    void showColor(unsigned opacity);

    std::shared_ptr<AnnotationController> m_annotationController;
    std::shared_ptr<FocusController> m_focusController;
    std::atomic<bool> m_annotationMode;
    Annotation* m_model;
    ServiceRef<SetupInterface> m_setup;
    std::unique_ptr<AnnotationConnection> m_connection;
    GfString m_host;
    std::atomic<unsigned> m_port;
    std::atomic<bool> m_active { false };
    std::atomic<GfRgb> m_penColor { 0xFF000000 };
    std::atomic<unsigned> m_penWidth { 4 };
    std::atomic<unsigned> m_penStyle { 0 };
    std::atomic<unsigned> m_canvas { 0 };
    std::atomic<unsigned> m_tool { 0 };
    std::atomic<unsigned> m_opacity { 255 };
    std::atomic<unsigned> m_polygonSides { 3 };
    std::atomic<unsigned> m_fontSize { 12 };
    std::atomic<bool> m_opacityPending { false };
    std::unique_ptr<AnnotationColorPicker> m_colorPicker;
};
