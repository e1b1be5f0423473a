// Sends the element's string outputs and its command outputs on a press.
// Command outputs for port 0 are the panel's own commands.
#pragma once

#include "ui/controllers/Controller.h"

class Model;

class StringOutputController : public Controller {
public:
    explicit StringOutputController(Model* button)
        : m_button(button)
    {
    }

    void press(MouseEvent* event) override;

private:
    Model* m_button;
};
