// Panel::event: the dispatch of every event the loop hands the panel. The
// type bit says which event class it is; an event of the wrong class for its
// type is logged and dropped.
#include "ui/Panel.h"

#include "base/Logger.h"
#include "core/App.h"
#include "event/ChannelDispatcher.h"
#include "event/EventHandlerRegistry.h"
#include "event/IrEvent.h"
#include "event/KeyboardEvent.h"
#include "event/MouseEvent.h"
#include "input/InputManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

namespace {

// Right-button channels: pointer button 3.
constexpr uint32_t c_rightButton = 0x4;
// Mouse mode bit 0: pointer buttons act as touches.
constexpr int c_mouseAsTouch = 0x1;
constexpr int c_keysToFocus = 1;
// Receivers of an IR event.
constexpr uint16_t c_receiver38k = 0;
constexpr uint16_t c_receiver455k = 1;

template <class T>
T* eventAs(Event* event)
{
    auto* typed = dynamic_cast<T*>(event);
    if (typed == nullptr) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Error, "Panel::event: event of type 0x%X of a wrong class",
                                event->getType());
    }
    return typed;
}

InputManager* inputManager()
{
    PHAL* phal = PHALKeeper::getInstance()->m_pPhal;
    return phal != nullptr ? phal->getInputManager() : nullptr;
}

bool mouseActsAsTouch()
{
    InputManager* input = inputManager();
    return input != nullptr && (input->getMouseMode() & c_mouseAsTouch) != 0;
}

} // namespace

void Panel::joinEventLoop()
{
    // The application is made before the panel at start-up; panels of tools
    // and tests without one get their events through event directly.
    if (EventHandlerRegistry::get() == nullptr) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "Panel::joinEventLoop: no application; no events");
        return;
    }
    setEventMask(c_eventMask);
    joinRegistry();
}

void Panel::event(Event* event)
{
    switch (event->getType()) {
    case Event::TouchPress:
        if (auto* mouse = eventAs<MouseEvent>(event)) {
            m_touchRouter.press(*mouse);
        }
        break;
    case Event::TouchRelease:
        if (auto* mouse = eventAs<MouseEvent>(event)) {
            m_touchRouter.release(*mouse);
        }
        break;
    case Event::TouchMove:
        if (auto* mouse = eventAs<MouseEvent>(event)) {
            m_touchRouter.move(*mouse);
        }
        break;
    case Event::MousePress:
    case Event::MouseRelease:
    case Event::MouseMove: pointerEvent(event); break;
    case Event::HitDelay:
        if (auto* mouse = eventAs<MouseEvent>(event)) {
            m_touchRouter.hitDelayOver(mouse->getPoint().z);
        }
        break;
    case Event::DragStep:
        if (auto* mouse = eventAs<MouseEvent>(event)) {
            m_touchRouter.deliverHeldNow(mouse->getPoint().z);
        }
        break;
    case Event::KeyDown:
    case Event::KeyUp: keyEvent(event); break;
    case Event::IrCode: irEvent(event); break;
    default: break;
    }
}

void Panel::pointerEvent(Event* event)
{
    auto* mouse = eventAs<MouseEvent>(event);
    if (mouse == nullptr) {
        return;
    }
    const uint32_t type = mouse->getType();
    if (type != Event::MouseMove && m_setup.rightButtonChannel != 0
        && (mouse->getButtons() & c_rightButton) != 0) {
        ChannelDispatcher::getInstance()->sendChannel(m_setup.rightButtonPort, m_setup.rightButtonChannel,
                                                      type == Event::MousePress ? 1 : 0, nullptr);
        return;
    }
    if (!mouseActsAsTouch()) {
        return;
    }
    switch (type) {
    case Event::MousePress: m_touchRouter.press(*mouse); break;
    case Event::MouseRelease: m_touchRouter.release(*mouse); break;
    default: m_touchRouter.move(*mouse); break;
    }
}

void Panel::keyEvent(Event* event)
{
    auto* key = eventAs<KeyboardEvent>(event);
    if (key == nullptr) {
        return;
    }
    InputManager* input = inputManager();
    if (!m_power.isDisplayInactive() && input != nullptr && input->getKeyboardMode() == c_keysToFocus) {
        // FIXME: the text-input focus takes the key here
        // (Panel::sendToFocusKey with the event and press = KeyDown).
    }
    m_power.noteUserActivity();
}

void Panel::irEvent(Event* event)
{
    auto* ir = eventAs<IrEvent>(event);
    if (ir == nullptr) {
        return;
    }
    uint32_t port = 0;
    switch (ir->getPort()) {
    case c_receiver38k: port = m_setup.irRecv38; break;
    case c_receiver455k: port = m_setup.irRecv455; break;
    default:
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "Panel::event: IR code from unknown receiver %u",
                                ir->getPort());
        return;
    }
    if (port != 0) {
        ChannelDispatcher::getInstance()->sendChannel(static_cast<uint16_t>(port), ir->getChannel(),
                                                      ir->getState() != 0 ? 1 : 0, nullptr);
    }
}
