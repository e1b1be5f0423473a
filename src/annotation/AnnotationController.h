// Press, drag and release on an annotation button as the host's "Down-",
// "Move-" and "Up-" lines, at the view-relative point of the finger.
#pragma once

#include "ui/controllers/Controller.h"

#include <atomic>

class AnnotationConnection;
class Button;

class AnnotationController : public Controller {
public:
    AnnotationController(Button* model, AnnotationConnection* connection);
    Button* model() const { return m_model; }

    void press(MouseEvent* event) override;
    void release(MouseEvent* event) override;
    void move(MouseEvent* event) override;

    void setEnabled(bool enabled) { m_enabled.store(enabled); }
    bool isEnabled() const { return m_enabled.load(); }

private:
    Button* m_model;
    AnnotationConnection* m_connection;
    std::atomic<bool> m_enabled { true };
};
