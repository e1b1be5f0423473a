// Gives the text-input focus to its element when it is pressed (text areas
// and annotation views make one).
#pragma once

#include "ui/controllers/Controller.h"

class Model;

class FocusController : public Controller {
public:
    explicit FocusController(Model* element)
        : m_element(element)
    {
    }

    void press(MouseEvent* event) override;

private:
    Model* m_element;
};
