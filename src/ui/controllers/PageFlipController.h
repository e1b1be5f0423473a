// Runs the button's page flips, in list order, on a press.
#pragma once

#include "ui/controllers/Controller.h"

class PageFlipList;

class PageFlipController : public Controller {
public:
    explicit PageFlipController(const PageFlipList* list)
        : m_list(list)
    {
    }

    void press(MouseEvent* event) override;

private:
    const PageFlipList* m_list;
};
