// Sends the button's string outputs and its command outputs on a press.
// Command outputs for port 0 are the panel's own commands.
#pragma once

#include "ui/Controller.h"

class Button;

class StringOutputController : public Controller {
public:
    explicit StringOutputController(Button* button)
        : m_button(button)
    {
    }

    void press(MouseEvent* event) override;

private:
    Button* m_button;
};
