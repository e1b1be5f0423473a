#include "input/InputManager.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "event/MouseEvent.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfGraphic.h"
#include "input/CalibrationHost.h"
#include "input/EventDeviceTouchHandler.h"
#include "input/MtTouchHandler.h"
#include "settings/LocalInfo.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr long c_restartPauseMs = 3000;

const char* actionWord(Event::EventType type)
{
    switch (type) {
    case Event::TouchMove:
    case Event::MouseMove:
        return "Move";
    case Event::TouchRelease:
    case Event::MouseRelease:
        return "Release";
    default:
        return "Press";
    }
}

} // namespace

InputManager::InputManager(ChannelDispatcher* virtualKeys)
    : EventHandler(Join::Later)
{
    if (virtualKeys)
        m_virtualKeyboard = std::make_unique<VirtualKeyboardHandler>(virtualKeys);
    setEventMask(c_disabledMask);
    joinRegistry();
}

InputManager::~InputManager()
{
    leaveRegistry();
    m_socketTouch.stop();
    detachPassThrough();
    stopTouch(nullptr);
}

void InputManager::setTouchHandler(CalibratedTouchHandler* handler)
{
    m_touchHandler.reset(handler);
}

void InputManager::runHandler(InputHandler* handler)
{
    handler->startInput();
    while (handler->readData()) { }
}

void InputManager::startTouch(CalibratedTouchHandler* handler)
{
    CalibratedTouchHandler* used = handler ? handler : m_touchHandler.get();
    Logger::Instance()->Print("InputManager::startTouch(%lx) -> %lx", reinterpret_cast<unsigned long>(handler),
        reinterpret_cast<unsigned long>(used));
    if (!used)
        return;
    used->setTouchThread(NamedThread("PanelTouchThread", LogCat::Phal, [this, used] { runTouch(used); }));
}

// Cooperative in place of a thread cancel: the handler's waits all wake on a
// stop request, and a cancel could end the thread inside the logger's lock.
void InputManager::stopTouch(CalibratedTouchHandler* handler)
{
    CalibratedTouchHandler* used = handler ? handler : m_touchHandler.get();
    if (!used || used->touchThreadId() == 0)
        return;
    used->requestStop();
    used->joinTouchThread();
}

void InputManager::runTouch(CalibratedTouchHandler* handler)
{
    Logger* log = Logger::Instance();
    for (;;) {
        while (handler->readData()) { }
        if (handler->stopRequested())
            break;
        m_touchDriverFailed.store(true);
        log->Log(LogCat::Input, LogLevel::Warn, "InputManager: Incorrect touch driver selected?");
        if (handler->endOnFailure())
            break;
        for (long waited = 0; waited < c_restartPauseMs && !handler->stopRequested(); waited += 100)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    log->Log(LogCat::Input, LogLevel::Warn, "Exitting touch handler thread -- likely USB disconnect");
    handler->touchThreadExited();
}

void InputManager::setupPassThrough(const KeyCodeMapInterface* keyCodes, StringCommandDispatcher* strings)
{
    m_keyboardPassThrough = std::make_unique<KeyboardPassThroughMaster>(keyCodes, strings);
    m_mousePassThrough = std::make_unique<MousePassThroughMaster>(strings);
    m_keyboardPassThrough->disableEvents();
    m_mousePassThrough->disableEvents();
}

void InputManager::setMouseMode(int mode, int cards)
{
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "setMouseMode m=%02X c=%02X", mode, cards);
    if (MousePassThroughMaster* mouse = m_mousePassThrough.get()) {
        if (mode & 4) {
            mouse->setSendMoves(false);
            mouse->restoreEvents();
        } else if (mode & 8) {
            mouse->setSendMoves(true);
            mouse->restoreEvents();
        } else {
            mouse->disableEvents();
        }
    }
    m_mouseMode.store(mode);
    m_mouseCards.store(cards);
}

int InputManager::getMouseMode(int* cards) const
{
    if (cards)
        *cards = m_mouseCards.load();
    return m_mouseMode.load();
}

void InputManager::setKeyboardMode(int mode, int parameter)
{
    if (KeyboardPassThroughMaster* keyboard = m_keyboardPassThrough.get()) {
        if (mode >= 0 && mode <= 2)
            keyboard->disableEvents();
        else if (mode == 4)
            keyboard->restoreEvents();
    }
    m_keyboardMode.store(mode);
    m_keyboardParameter.store(parameter);
}

int InputManager::getKeyboardMode(int* parameter) const
{
    if (parameter)
        *parameter = m_keyboardParameter.load();
    return m_keyboardMode.load();
}

CalibratedTouchHandler* InputManager::createTouchHandler(bool needsCalibration, int filterDepth)
{
    if (needsCalibration) {
        // A resting finger jitters on a resistive screen: small moves wait.
        auto* handler = new EventDeviceTouchHandler(c_touchDevice, filterDepth);
        handler->setDeadZone(true);
        return handler;
    }
    return new MtTouchHandler(c_touchDevice);
}

void InputManager::startCalibration()
{
    if (m_touchHandler)
        m_touchHandler->startCalibration();
}

void InputManager::showCalibrationAdjust()
{
    if (m_touchHandler)
        m_touchHandler->showCalibrationAdjust();
}

void InputManager::cancelCalibration()
{
    if (m_touchHandler)
        m_touchHandler->endCalibration(false);
}

void InputManager::showLostCalibrationWarning()
{
    if (m_touchHandler)
        m_touchHandler->showLostCalibrationWarning(true);
}

void InputManager::transmitIR(uint8_t port, uint8_t channel, uint8_t onTime, uint8_t waitTime)
{
    Logger::Instance()->Log(LogCat::Input, LogLevel::Warn,
        "InputManager::transmitIR [%d,%d] onT[%d] waitT[%d]: no IR transmitter on this board", port, channel, onTime,
        waitTime);
}

int InputManager::irReceivePort(int port)
{
    (void)port;
    return 0;
}

void InputManager::setUsbPassThrough(int destination, int hub)
{
    (void)destination;
    (void)hub;
}

bool InputManager::attachPassThrough(const char* path)
{
    if (!m_touchHandler || m_passThroughAttached.exchange(true))
        return false;
    bool attached = m_touchHandler->attachPassThrough(path);
    // A failed attach leaves nothing to detach; a later request may try again.
    if (!attached)
        m_passThroughAttached.store(false);
    return attached;
}

void InputManager::detachPassThrough()
{
    if (m_passThroughAttached.exchange(false) && m_touchHandler)
        m_touchHandler->detachPassThrough();
}

void InputManager::cursor(bool show)
{
    if (m_cursorControl) {
        m_cursorControl(show);
        return;
    }
    GfGraphic* graphic = GfGraphic::getInstance();
    if (show)
        graphic->showCursor();
    else
        graphic->hideCursor();
}

void InputManager::addMouse()
{
    if (m_mouseCount.fetch_add(1) == 0 && m_cursorEnabled.load())
        cursor(true);
}

void InputManager::removeMouse()
{
    int count = m_mouseCount.load();
    while (count > 0 && !m_mouseCount.compare_exchange_weak(count, count - 1)) { }
    if (count == 1)
        cursor(false);
}

void InputManager::showCursor(bool show)
{
    if (m_mouseCount.load() <= 0)
        return;
    cursor(show);
    m_cursorEnabled.store(show);
}

void InputManager::setTopMode(int mode)
{
    if (mode >= 0 && mode <= 3) {
        m_topMode.store(mode);
        m_topEnabled.store(mode != 0);
    } else {
        Logger::Instance()->Print("Unknown mode(%d) - disabling TOP", mode);
        m_topEnabled.store(false);
    }
    const char* word = m_topEnabled.load() ? "En" : "Dis";
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "%sbling TOP output mode", word);
    Logger::Instance()->Print("%sabling TOP output mode %d", word, mode);
    setEventMask(c_touchMask);
}

bool InputManager::startSocketTouchServer(uint16_t port)
{
    bool started = m_socketTouch.start(port);
    if (started)
        setEventMask(c_touchMask);
    return started;
}

void InputManager::stopSocketTouchServer()
{
    m_socketTouch.stop();
}

void InputManager::event(Event* event)
{
    bool top = m_topEnabled.load();
    bool stream = m_socketTouch.hasClient();
    if (!top && !stream)
        return;
    Event::EventType type = event->getType();
    if (!(type & c_touchMask))
        return;
    if (CalibrationHost::program()->systemPageShown())
        return;
    const EventPoint& point = static_cast<MouseEvent*>(event)->getPoint();
    const char* word = actionWord(type);
    int mode = m_topMode.load();
    bool moves = type == Event::TouchMove || type == Event::MouseMove;
    bool wanted = moves ? (mode == 2 || mode == 3) : (mode == 1 || mode == 3);
    char line[64];
    if (top && wanted) {
        std::snprintf(line, sizeof line, "%s,%d,%d", word, point.x, point.y);
        if (m_topSink) {
            m_topSink(line);
        } else {
            nStringVariant text(1);
            text = line;
            StringCommandDispatcher::getInstance()->sendString(1, &text);
        }
    }
    if (stream) {
        std::snprintf(line, sizeof line, "%s,%d,%d\n", word, point.x, point.y);
        m_socketTouch.send(line);
    }
}

int64_t InputManager::getLampHours()
{
    return LocalInfo::getInstance()->get(&LocalRecord::lampHours);
}
