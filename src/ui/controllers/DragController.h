// Drags the popup that holds the button (channel 70 or 79 on port 0): press,
// moves and release become the drag steps of the target, the button's parent
// or the button itself when it has none, in screen points.
#pragma once

#include "ui/controllers/Controller.h"

#include <atomic>

class Button;
class Model;
class SnapshotEvent;

class DragController : public Controller {
public:
    explicit DragController(Button* button);

    void press(MouseEvent* event) override;
    void release(MouseEvent* event) override;
    void move(MouseEvent* event) override;
    // The popup's snapshot arrived while the finger is down.
    virtual void handleSnapshotEvent(SnapshotEvent* event);

    bool isDragging() const { return m_dragging.load(); }
    Model* getTarget() const { return m_target; }

private:
    Button* m_button;
    Model* m_target;
    std::atomic<bool> m_dragging { false };
};
