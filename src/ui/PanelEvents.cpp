// Panel::event: the dispatch of every event the loop hands the panel. The
// type bit says which event class it is; an event of the wrong class for its
// type is logged and dropped.
#include "ui/Panel.h"

#include "base/Logger.h"
#include "core/App.h"
#include "base/nStringVariant.h"
#include "core/SoundManagerInterface.h"
#include "event/ChannelDispatcher.h"
#include "event/EventHandlerRegistry.h"
#include "event/IrEvent.h"
#include "event/KeyboardEvent.h"
#include "event/MouseEvent.h"
#include "event/NavigationEvent.h"
#include "event/NavigationFocusEvent.h"
#include "event/PositionEvent.h"
#include "event/SensorEvent.h"
#include "event/SnapshotEvent.h"
#include "event/StringCommandDispatcher.h"
#include "input/InputManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "settings/Passcode.h"
#include "ui/Page.h"
#include "ui/PageView.h"
#include "ui/ScrollEvent.h"
#include "ui/View.h"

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
// The position report to the master.
constexpr uint16_t c_positionPort = 1;
constexpr uint16_t c_positionEventId = 1601;
constexpr int32_t c_raised = 1;
constexpr int32_t c_lowered = 2;
// The scroll keys' press and release reach a marked button at this point.
constexpr EventPoint c_scrollPoint{1, 1, 0};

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
        // The slot's timer runs again when a new press came between the
        // expiry and this event: the event is that of the ended touch.
        if (auto* mouse = eventAs<MouseEvent>(event);
            mouse != nullptr && !m_touchHost.isTimerRunning(TouchTable::hitDelayTimerId(mouse->getPoint().z))) {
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
    case Event::ExtButtonPress:
    case Event::ExtButtonRelease: extButtonEvent(event); break;
    case Event::Connection: dockEvent(event); break;
    case Event::Navigation: navigationEvent(event); break;
    case Event::NavigationFocus: navigationFocusEvent(event); break;
    case Event::ScrollStart:
    case Event::ScrollStop: scrollEvent(event); break;
    case Event::Snapshot: snapshotEvent(event); break;
    case Event::Position: positionEvent(event); break;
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
        sendToFocusKey(*key, key->getType() == Event::KeyDown);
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

void Panel::extButtonEvent(Event* event)
{
    auto* button = eventAs<SensorEvent>(event);
    if (button == nullptr) {
        return;
    }
    const uint16_t code = button->getValue();
    const bool push = button->getType() == Event::ExtButtonPress;
    if (push) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "ExtButtonPush: %08X, sensorLevel: %d",
                                button->getType(), code);
    }
    if (code <= c_lastExtButton) {
        if (m_extButtons) {
            m_extButtons(code, push);
        }
    } else if (!push && (code == c_cradleReleaseLeft || code == c_cradleReleaseRight)) {
        if (Passcode* store = passcode()) {
            store->setDocked(false);
        }
    }
}

// The passcode store is the one the loader fills (XmlLoadTargets::passcode):
// none until the panel owns one, and then the dock and release reach it.
void Panel::dockEvent(Event* event)
{
    auto* dock = eventAs<SensorEvent>(event);
    if (dock == nullptr || dock->getValue() == 0) {
        return;
    }
    if (Passcode* store = passcode()) {
        store->sendDock();
    }
}

void Panel::navigationEvent(Event* event)
{
    auto* navigation = eventAs<NavigationEvent>(event);
    if (navigation == nullptr) {
        return;
    }
    Logger* log = Logger::Instance();
    log->Log(LogCat::Input, LogLevel::Diag, "Panel::event: Navigation: dir=%u", navigation->getDirection());
    Page* page = getNavFocusPage();
    Model* model = page != nullptr ? page->getCurrentNavFocusModel() : nullptr;
    if (model == nullptr) {
        log->Log(LogCat::Input, LogLevel::Diag, "Panel::event: Navigation: no navigation on current page");
        return;
    }
    log->Log(LogCat::Input, LogLevel::Diag, "Panel::event Navigation: pCurrentNavFocusModel=0x%lX",
             reinterpret_cast<unsigned long>(model));
    ModelView* view = model->getView();
    if (view == nullptr || !view->isOnScreen()) {
        log->Log(LogCat::Input, LogLevel::Diag, "Panel::handleNavigation: model view is not visible: return");
        return;
    }
    model->handleNavigation(navigation);
}

void Panel::navigationFocusEvent(Event* event)
{
    auto* focus = eventAs<NavigationFocusEvent>(event);
    if (focus == nullptr) {
        return;
    }
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "Panel::event NavigationFocus: 0x%lX %s focus",
                            reinterpret_cast<unsigned long>(focus->getModel()), focus->getGot() ? "got" : "lost");
    if (focus->getGot() != 0 && focus->getModel() != nullptr) {
        setNavFocusPage(dynamic_cast<Page*>(focus->getModel()->getParent()));
    }
}

void Panel::scrollEvent(Event* event)
{
    auto* scroll = eventAs<ScrollEvent>(event);
    if (scroll == nullptr) {
        return;
    }
    const uint32_t direction = scroll->getDirection();
    const bool start = scroll->getType() == Event::ScrollStart;
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag,
                            start ? "Panel::event() Event::ScrollStart: dir=%u" : "Panel::event() Event::ScrollStop: dir=%u",
                            direction);
    Page* page = currentPage();
    Model* marked = nullptr;
    if (page != nullptr) {
        marked = direction == ScrollEvent::Up ? page->getScrollUpButton() : page->getScrollNextButton();
    }
    View* markedView = marked != nullptr ? dynamic_cast<View*>(marked->getView()) : nullptr;
    if (!start) {
        if (!m_power.isDisplayInactive()) {
            if (markedView != nullptr) {
                m_scrollView = markedView;
                MouseEvent release(Event::TouchRelease, c_scrollPoint, 0);
                m_scrollView->handleMouseEvent(&release);
            } else if (m_scrollView != nullptr) {
                m_scrollView->getModel()->handleScroll(scroll);
            }
        }
        m_scrollView = nullptr;
        m_scrollBusy = 0;
        return;
    }
    if (m_power.isDisplayInactive()) {
        m_power.noteUserActivity();
        return;
    }
    if (m_scrollBusy != 0) {
        return;
    }
    m_power.noteUserActivity();
    auto* pageView = page != nullptr ? dynamic_cast<PageView*>(page->getView()) : nullptr;
    if (pageView == nullptr) {
        return;
    }
    if (markedView != nullptr) {
        m_scrollView = markedView;
        MouseEvent press(Event::TouchPress, c_scrollPoint, 1);
        m_scrollView->handleMouseEvent(&press);
        return;
    }
    if (m_scrollView == nullptr) {
        View* found = nullptr;
        if (pageView->findScrollTarget(&found)) {
            m_scrollView = found;
        }
    }
    if (m_scrollView != nullptr) {
        m_scrollView->getModel()->handleScroll(scroll);
    }
}

void Panel::snapshotEvent(Event* event)
{
    auto* snapshot = eventAs<SnapshotEvent>(event);
    if (snapshot == nullptr) {
        return;
    }
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "Panel::event() Event::Snapshot: state=%u",
                            snapshot->getState());
    Model* model = snapshot->getModel();
    View* view = model != nullptr ? dynamic_cast<View*>(model->getView()) : nullptr;
    if (view == nullptr) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn,
                                "Panel::event() Received Snapshot event for invalid button; state=[%u], model=[%p], "
                                "view=[%p]",
                                snapshot->getState(), static_cast<void*>(model), static_cast<void*>(view));
        return;
    }
    view->handleSnapshotEvent(snapshot);
}

void Panel::positionEvent(Event* event)
{
    auto* position = eventAs<PositionEvent>(event);
    if (position == nullptr) {
        return;
    }
    const bool wasUp = m_flippedUp.load();
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag,
                            "Panel::event() Event::Position: id=%d, flippedUp=%d, oldPosition=%d", position->getId(),
                            position->getFlippedUp(), wasUp ? 1 : 0);
    PHAL* phal = PHALKeeper::getInstance()->m_pPhal;
    if (phal == nullptr || !phal->hasPositionSensor()) {
        return;
    }
    // Anything but 1 counts as lowered; a repeat of the position changes nothing.
    const bool up = position->getFlippedUp() == 1;
    if (up == wasUp) {
        return;
    }
    flipPosition(up);
    nStringVariant text(1);
    text = up ? "Raised" : "Lowered";
    StringCommandDispatcher::getInstance()->sendCustomEvent(c_positionPort, 0, c_positionEventId, 1,
                                                            up ? c_raised : c_lowered, 0, 0, &text);
}

void Panel::flipPosition(bool up)
{
    PHAL* phal = PHALKeeper::getInstance()->m_pPhal;
    // Never App::getInstance: a panel without an application makes none.
    SoundManagerInterface* sound = App::m_pInstance != nullptr ? App::m_pInstance->getSoundManager() : nullptr;
    LocalInfo* local = LocalInfo::getInstance();
    Logger::Instance()->Log(LogCat::Input, LogLevel::Info,
                            up ? "Panel::event() Event::Position: Position changed. Now flipped UP"
                               : "Panel::event() Event::Position: Position changed. Now flipped DOWN");
    m_flippedUp.store(up);
    phal->enableDisableTouch(up);
    if (!up) {
        if (sound != nullptr && sound->isMicActive()) {
            sound->setMicVolume(0);
        }
        phal->screenOff(true);
        return;
    }
    // Device 0: the audio device in use.
    if (sound != nullptr && local->getCodecGainMute(0) == 0) {
        sound->setMicVolume(local->get(&LocalRecord::micVolume));
    }
    if (m_power.isDisplayInactive()) {
        m_power.noteUserActivity();
        return;
    }
    if (SleepManager* sleep = m_platformPower.sleepManager()) {
        sleep->restart();
    }
    m_platformPower.screenOn();
}
