// PanelInput::event: the dispatch of every event the loop hands the panel, and
// the input devices' events: touches, pointer, keys, infrared, external
// buttons and the cradle. The type bit says which event class it is; an
// event of the wrong class for its type is logged and dropped.
#include "ui/panel/PanelInput.h"

#include "ui/panel/ExtButtonManager.h"

#include "base/Logger.h"
#include "event/ChannelDispatcher.h"
#include "event/EventHandlerRegistry.h"
#include "event/IrEvent.h"
#include "event/KeyboardEvent.h"
#include "event/MouseEvent.h"
#include "event/SensorEvent.h"
#include "input/Gesture.h"
#include "input/InputManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/Passcode.h"
#include "ui/panel/KeyboardRouter.h"
#include "ui/panel/PanelEventCast.h"
#include "ui/panel/PanelFocus.h"
#include "ui/panel/PanelKeyboard.h"
#include "ui/panel/PanelPower.h"
#include "ui/panel/PanelSetup.h"

namespace {

// Right-button channels: pointer button 3.
constexpr uint32_t c_rightButton = 0x4;
// Mouse mode bit 0: pointer buttons act as touches.
constexpr int c_mouseAsTouch = 0x1;
constexpr int c_keysToFocus = 1;
// Receivers of an IR event.
constexpr uint16_t c_receiver38k = 0;
constexpr uint16_t c_receiver455k = 1;
// External buttons: 0 to 127 are the manager's; the cradle's release
// buttons undock.
constexpr uint16_t c_lastExtButton = 127;
constexpr uint16_t c_cradleReleaseLeft = 129;
constexpr uint16_t c_cradleReleaseRight = 130;

InputManager* inputManager()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal != nullptr ? InputManager::of(phal->getInputManager()) : nullptr;
}

bool mouseActsAsTouch()
{
    InputManager* input = inputManager();
    return input != nullptr && (input->getMouseMode() & c_mouseAsTouch) != 0;
}

} // namespace

PanelInput::PanelInput(const Parts& parts, TimerManager& timers)
    : m_parts(parts)
    , m_extButtonManager(
          std::make_unique<ExtButtonManager>(parts.store, parts.pages, parts.power, parts.keyboard, timers))
    , m_touchHost(*this, parts.pages, parts.power, parts.transitions, timers)
{
}

PanelInput::~PanelInput() = default;

void PanelInput::releaseExtButtons()
{
    m_extButtonManager.reset();
}

void PanelInput::setGesture(std::unique_ptr<Gesture> gesture)
{
    m_gesture = std::move(gesture);
}

void PanelInput::event(Event* event)
{
    switch (event->getType()) {
    case Event::TouchPress:
        if (auto* mouse = panelEventAs<MouseEvent>(event)) {
            m_touchRouter.press(*mouse);
        }
        break;
    case Event::TouchRelease:
        if (auto* mouse = panelEventAs<MouseEvent>(event)) {
            m_touchRouter.release(*mouse);
        }
        break;
    case Event::TouchMove:
        if (auto* mouse = panelEventAs<MouseEvent>(event)) {
            m_touchRouter.move(*mouse);
        }
        break;
    case Event::MousePress:
    case Event::MouseRelease:
    case Event::MouseMove:
        pointerEvent(event);
        break;
    case Event::HitDelay:
        // The slot's timer runs again when a new press came between the
        // expiry and this event: the event is that of the ended touch.
        if (auto* mouse = panelEventAs<MouseEvent>(event);
            mouse != nullptr && !m_touchHost.isTimerRunning(TouchTable::hitDelayTimerId(mouse->getPoint().z))) {
            m_touchRouter.hitDelayOver(mouse->getPoint().z);
        }
        break;
    case Event::DragStep:
        if (auto* mouse = panelEventAs<MouseEvent>(event)) {
            m_touchRouter.deliverHeldNow(mouse->getPoint().z);
        }
        break;
    case Event::KeyDown:
    case Event::KeyUp:
        keyEvent(event);
        break;
    case Event::IrCode:
        irEvent(event);
        break;
    case Event::ExtButtonPress:
    case Event::ExtButtonRelease:
        extButtonEvent(event);
        break;
    case Event::Connection:
        dockEvent(event);
        break;
    case Event::Navigation:
        navigationEvent(event);
        break;
    case Event::NavigationFocus:
        navigationFocusEvent(event);
        break;
    case Event::ScrollStart:
    case Event::ScrollStop:
        scrollEvent(event);
        break;
    case Event::Snapshot:
        snapshotEvent(event);
        break;
    case Event::Position:
        positionEvent(event);
        break;
    default:
        break;
    }
}

void PanelInput::pointerEvent(Event* event)
{
    auto* mouse = panelEventAs<MouseEvent>(event);
    if (mouse == nullptr) {
        return;
    }
    const uint32_t type = mouse->getType();
    if (type != Event::MouseMove && m_parts.setup.rightButtonChannel != 0
        && (mouse->getButtons() & c_rightButton) != 0) {
        ChannelDispatcher::getInstance()->sendChannel(m_parts.setup.rightButtonPort, m_parts.setup.rightButtonChannel,
            type == Event::MousePress ? 1 : 0, nullptr);
        return;
    }
    if (!mouseActsAsTouch()) {
        return;
    }
    switch (type) {
    case Event::MousePress:
        m_touchRouter.press(*mouse);
        break;
    case Event::MouseRelease:
        m_touchRouter.release(*mouse);
        break;
    default:
        m_touchRouter.move(*mouse);
        break;
    }
}

void PanelInput::keyEvent(Event* event)
{
    auto* key = panelEventAs<KeyboardEvent>(event);
    if (key == nullptr) {
        return;
    }
    InputManager* input = inputManager();
    if (!m_parts.power.isDisplayInactive() && input != nullptr && input->getKeyboardMode() == c_keysToFocus) {
        const bool press = key->getType() == Event::KeyDown;
        // The keyboard popup's own line takes the keys no text field takes.
        if (!m_parts.keyboard.router().keyboardKey(key->getCharacter(), key->getKeyCode(), press)) {
            m_parts.focus.sendToFocusKey(*key, press);
        }
    }
    m_parts.power.noteUserActivity();
}

void PanelInput::irEvent(Event* event)
{
    auto* ir = panelEventAs<IrEvent>(event);
    if (ir == nullptr) {
        return;
    }
    uint32_t port = 0;
    switch (ir->getPort()) {
    case c_receiver38k:
        port = m_parts.setup.irRecv38;
        break;
    case c_receiver455k:
        port = m_parts.setup.irRecv455;
        break;
    default:
        Logger::Instance()->Log(
            LogCat::Input, LogLevel::Warn, "Panel::event: IR code from unknown receiver %u", ir->getPort());
        return;
    }
    if (port != 0) {
        ChannelDispatcher::getInstance()->sendChannel(
            static_cast<uint16_t>(port), ir->getChannel(), ir->getState() != 0 ? 1 : 0, nullptr);
    }
}

void PanelInput::extButtonEvent(Event* event)
{
    auto* button = panelEventAs<SensorEvent>(event);
    if (button == nullptr) {
        return;
    }
    const uint16_t code = button->getValue();
    const bool push = button->getType() == Event::ExtButtonPress;
    if (push) {
        Logger::Instance()->Log(
            LogCat::Input, LogLevel::Diag, "ExtButtonPush: %08X, sensorLevel: %d", button->getType(), code);
    }
    if (code <= c_lastExtButton) {
        if (m_extButtons) {
            m_extButtons(code, push);
        } else if (push) {
            m_extButtonManager->doPush(code);
        } else {
            m_extButtonManager->doRelease(code);
        }
    } else if (!push && (code == c_cradleReleaseLeft || code == c_cradleReleaseRight)) {
        if (Passcode* store = m_parts.passcode) {
            store->setDocked(false);
        }
    }
}

// The passcode store is the one the loader fills (XmlLoadTargets::passcode):
// none until the panel owns one, and then the dock and release reach it.
void PanelInput::dockEvent(Event* event)
{
    auto* dock = panelEventAs<SensorEvent>(event);
    if (dock == nullptr || dock->getValue() == 0) {
        return;
    }
    if (Passcode* store = m_parts.passcode) {
        store->sendDock();
    }
}
