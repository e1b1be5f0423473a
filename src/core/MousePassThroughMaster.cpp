#include "core/MousePassThroughMaster.h"

#include "event/MouseEvent.h"
#include "event/StringCommandDispatcher.h"

namespace {
constexpr int c_buttonCount = 8;
}

MousePassThroughMaster::MousePassThroughMaster(StringCommandDispatcher* strings, TimerManager& timers)
    : EventHandler(Join::Later)
    , TimerInterface(timers)
    , m_dataLock(makeKvMutex())
    , m_strings(strings)
{
    setEventMask(c_mask);
    joinRegistry();
}

MousePassThroughMaster::~MousePassThroughMaster()
{
    leaveRegistry();
    // A move report may be running on the timer thread.
    timerStopAll();
}

void MousePassThroughMaster::send(uint16_t eventId, uint16_t flag, int32_t x, int32_t y)
{
    m_strings->sendCustomEvent(c_port, 0, eventId, flag, x, y, 0, nullptr);
}

void MousePassThroughMaster::buttons(uint16_t eventId, uint8_t now, const EventPoint& point)
{
    // Down: the bits set now and not before; up: the bits clear now and set before.
    const uint8_t changed = eventId == c_buttonDown ? now & ~m_lastButtons : ~now & m_lastButtons;
    for (int n = 1; n <= c_buttonCount; ++n)
        if (changed & (1u << (n - 1)))
            send(eventId, static_cast<uint16_t>(n), point.x, point.y);
    m_lastButtons = now;
    timerStop(c_moveTimer);
    m_current = EventPoint { point.x, point.y, 0 };
    m_lastSent = m_current;
}

void MousePassThroughMaster::move(const EventPoint& point)
{
    if (!m_sendMoves.load() || (point.x == m_current.x && point.y == m_current.y))
        return;
    m_current = EventPoint { point.x, point.y, 0 };
    if (isTimerRunning(c_moveTimer))
        return; // the timer sends it
    timerStart(c_movePeriodMs, 0, c_moveTimer);
    send(c_moved, 0, m_current.x, m_current.y);
    m_lastSent = m_current;
}

void MousePassThroughMaster::event(Event* event)
{
    const Event::EventType type = event->getType();
    if (!(type & c_mask))
        return;
    const auto* mouse = static_cast<const MouseEvent*>(event);
    LockSiteLocker lock(m_dataLock.get(), c_lockSite);
    if (type == Event::MousePress)
        buttons(c_buttonDown, static_cast<uint8_t>(mouse->getButtons()), mouse->getPoint());
    else if (type == Event::MouseRelease)
        buttons(c_buttonUp, static_cast<uint8_t>(mouse->getButtons()), mouse->getPoint());
    else
        move(mouse->getPoint());
}

void MousePassThroughMaster::timerDone(int id)
{
    if (id != c_moveTimer)
        return;
    LockSiteLocker lock(m_dataLock.get(), c_lockSite);
    if (m_current.x == m_lastSent.x && m_current.y == m_lastSent.y) {
        timerStop(c_moveTimer);
        return;
    }
    send(c_moved, 0, m_current.x, m_current.y);
    m_lastSent = m_current;
}
