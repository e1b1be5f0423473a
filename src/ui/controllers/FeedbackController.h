// Momentary feedback: the button shows its on state while it is touched.
#pragma once

#include "ui/controllers/Controller.h"

class Button;

class FeedbackController : public Controller {
public:
    explicit FeedbackController(Button* button)
        : m_button(button)
    {
    }

    void press(MouseEvent* event) override;
    void release(MouseEvent* event) override;

private:
    Button* m_button;
};
