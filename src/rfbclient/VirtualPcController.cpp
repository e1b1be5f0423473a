/*
 * Turns presses, releases and moves on the button into remote pointer events, each a button mask
 * with a mapped position. press decides the mask and keeps it, move repeats it so that dragging
 * works, and release clears it. The mask comes from the mouse event itself or, for a touch, from
 * the shared mouse router.
 */
#include "rfbclient/VirtualPcController.h"

#include "event/Event.h"
#include "event/MouseEvent.h"
#include "graphics/GfGraphic.h"
#include "rfbclient/VirtualPcView.h"
#include "ui/panel/MouseRouter.h"
#include "ui/panel/MouseRouterSource.h"

namespace {

// Shared by all controllers and atomic, so it can be set while events arrive.
std::atomic<const MouseRouterSource*> s_mouseRouters { nullptr };

} // namespace

void VirtualPcController::setMouseRouterSource(const MouseRouterSource* source)
{
    s_mouseRouters.store(source);
}

VirtualPcController::VirtualPcController(VirtualPc* model, VirtualPcView* view)
    : m_model(model)
    , m_view(view)
{
}

void VirtualPcController::send(uint8_t mask, MouseEvent* event)
{
    const EventPoint& at = event->getPoint();
    m_view->sendPointer(mask, m_view->mapToRemote(GfPoint { int(at.x), int(at.y) }));
}

void VirtualPcController::press(MouseEvent* event)
{
    if (!m_enabled.load())
        return;
    bool twice = false;
    if (event->getType() == Event::MousePress) {
        // The remote protocol numbers the buttons differently: its bit 2 is the right button and
        // bit 1 the middle one, so 2 becomes 4 and 4 becomes 2. Combinations such as 3 keep the
        // previous mask.
        switch (event->getButtons()) {
        case 0:
            m_buttonMask = 0;
            break;
        case 1:
            m_buttonMask = 1;
            break;
        case 2:
            m_buttonMask = 4;
            break;
        case 4:
            m_buttonMask = 2;
            break;
        default:
            break;
        }
    } else {
        const MouseRouterSource* source = s_mouseRouters.load();
        MouseRouter* router = source != nullptr ? source->mouseRouter() : nullptr;
        m_buttonMask = router != nullptr ? uint8_t(router->mode()) : 0;
        twice = router != nullptr && router->consumeLatch() != 0;
    }
    const uint8_t mask = m_buttonMask.load();
    send(mask, event);
    // With mask 1 the remote side gets 1, 0, 1 here and the final 0 from release: two full clicks.
    if (twice) {
        send(0, event);
        send(mask, event);
    }
}

void VirtualPcController::release(MouseEvent* event)
{
    if (!m_enabled.load())
        return;
    m_buttonMask = 0;
    send(0, event);
}

void VirtualPcController::move(MouseEvent* event)
{
    if (!m_enabled.load())
        return;
    send(m_buttonMask.load(), event);
}

void VirtualPcController::pointerEnter(MouseEvent* event)
{
    (void)event;
    GfGraphic* graphic = GfGraphic::getInstance();
    // Remembers whether the cursor was hidden before showing it; asked afterwards, the answer
    // would be lost.
    m_cursorShownHere = !graphic->isCursorShown();
    graphic->showCursor();
}

void VirtualPcController::pointerLeave(MouseEvent* event)
{
    (void)event;
    // The exchange clears the mark, so a second leave without an enter hides nothing.
    if (m_cursorShownHere.exchange(false))
        GfGraphic::getInstance()->hideCursor();
}
