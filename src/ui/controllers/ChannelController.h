// Pushes the element's channel on a press and releases it on the release. The
// code is read at each event, so a code changed in between releases the new
// one; a code of 0 sends nothing.
#pragma once

#include "ui/controllers/Controller.h"

class Model;

class ChannelController : public Controller {
public:
    explicit ChannelController(Model* button)
        : m_button(button)
    {
    }

    void press(MouseEvent* event) override;
    void release(MouseEvent* event) override;

private:
    void send(int state, const char* text);

    Model* m_button;
};
