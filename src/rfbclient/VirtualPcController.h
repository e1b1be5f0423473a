// Touches and mouse buttons on a virtual-PC button as pointer events of the
// remote desktop, at the remote point under the finger. A touch presses the
// mouse button the panel's mouse router has chosen, and a double click when
// its latch is set. The program hands over where the router is once its
// panel is made; before, a touch presses no button.
#pragma once

#include "ui/controllers/Controller.h"

#include <atomic>
#include <cstdint>

class MouseRouterSource;
class VirtualPc;
class VirtualPcView;

class VirtualPcController : public Controller {
public:
    VirtualPcController(VirtualPc* model, VirtualPcView* view);

    // The program's panel's mouse router for every controller (null: none);
    // not owned.
    static void setMouseRouterSource(const MouseRouterSource* source);

    void press(MouseEvent* event) override;
    void release(MouseEvent* event) override;
    void move(MouseEvent* event) override;
    // A mouse pointer over the button shows the panel's own cursor; leaving
    // hides it again when entering was what showed it, so that a cursor the
    // mouse handler shows stays.
    void pointerEnter(MouseEvent* event) override;
    void pointerLeave(MouseEvent* event) override;

    // Off while the view's input belongs to something else.
    void setEnabled(bool enabled) { m_enabled.store(enabled); }
    bool isEnabled() const { return m_enabled.load(); }
    uint8_t buttonMask() const { return m_buttonMask.load(); }

private:
    void send(uint8_t mask, MouseEvent* event);

    VirtualPc* m_model;
    VirtualPcView* m_view;
    std::atomic<uint8_t> m_buttonMask { 0 };
    std::atomic<bool> m_enabled { true };
    std::atomic<bool> m_cursorShownHere { false };
};
