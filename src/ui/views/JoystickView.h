// The view of a Joystick: the current state drawn like a plain button's and
// the cursor image centred on the point that the two levels give. It owns
// the joystick's controller while the joystick is not display only. The
// cursor is tinted in the joystick's cursor colour (Border::buildImage) and
// kept by the view.
//
// Threads: setCursorPosition runs on the level worker, the dispatcher and
// the command parser (atomics and an invalidation); drawing takes the model
// mutex, which also guards the cursor image.
#pragma once

#include "ui/views/BargraphView.h"

#include <atomic>
#include <memory>
#include <mutex>

class Joystick;
class JoystickController;

class JoystickView : public BargraphView {
public:
    JoystickView(Joystick* model, View* parent);
    ~JoystickView() override;

    void updateLevelPosition() override;
    void setLevelPosition(float position) override { (void)position; }
    void updateSlider() override { }
    void calcRect() override;
    using ButtonView::draw;
    void draw(GfPainter& painter) override;
    void updateGeometry() override;
    void createControllers() override;
    bool hasControllers() const override;
    void dispatchToControllers(MouseEvent* event) override;
    void drawCodeOverlay(GfPainter& painter) override;

    void updateCursor();
    // View coordinates of the cursor's centre; kept only while there is a
    // cursor image.
    void setCursorPosition(int x, int y);
    GfPoint getCursorPosition() const { return GfPoint { m_cursorX.load(), m_cursorY.load() }; }
    GfRect getCursorRect() const;
    std::shared_ptr<JoystickController> getJoystickController() const;

private:
    Joystick* m_joystick;
    mutable std::mutex m_controllerMutex;
    std::shared_ptr<JoystickController> m_controller;
    std::atomic<int> m_cursorX { 0 };
    std::atomic<int> m_cursorY { 0 };
    GfString m_cursorName;
    GfRgb m_cursorColor = 0;
    bool m_cursorChecked = false;
    std::unique_ptr<GfImage> m_cursor;
};
