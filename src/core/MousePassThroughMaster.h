// Hands a mouse attached to the panel through to the master as custom events
// on port 1 (address 0, value3 0, no text): 101 when a button goes down and
// 102 when it goes up (flag: the button number 1 to 8; values: x and y), and,
// while moves are passed on, 103 for a move (flag 0). A continuous movement
// yields one 103 at once and then at most one every 250 ms from the move
// timer, and the final position is always sent.
//
// The input manager creates it at the end of start-up with its events
// disabled and switches it, with or without moves, by the master's mouse mode.
//
// Events come on "EventLoop", timer calls on the slow timer thread; the data
// lock serialises them and is held while sending.
#pragma once

#include "base/TimerInterface.h"
#include "event/EventHandler.h"
#include "event/EventPoint.h"
#include "event/LockSite.h"
#include "kv/KvLockPtr.h"

#include <atomic>
#include <cstdint>

class StringCommandDispatcher;
class TimerManager;

class MousePassThroughMaster : public EventHandler, public TimerInterface {
public:
    static constexpr uint32_t c_mask = Event::MousePress | Event::MouseRelease | Event::MouseMove;
    static constexpr uint16_t c_port = 1;
    static constexpr uint16_t c_buttonDown = 101;
    static constexpr uint16_t c_buttonUp = 102;
    static constexpr uint16_t c_moved = 103;
    static constexpr uint32_t c_movePeriodMs = 250;
    static constexpr int c_moveTimer = 0;

    // strings: the dispatcher the mouse texts go to (not owned); timers: the
    // timer service.
    explicit MousePassThroughMaster(StringCommandDispatcher* strings, TimerManager& timers = programTimers());
    ~MousePassThroughMaster() override;

    void event(Event* event) override;
    void timerDone(int id) override;

    // Whether movements are passed on (off after construction).
    void setSendMoves(bool sendMoves) { m_sendMoves.store(sendMoves ? 1 : 0); }
    bool getSendMoves() const { return m_sendMoves.load() != 0; }

private:
    static constexpr LockSite c_lockSite { "src/core/MousePassThroughMaster", 40,
        "void MousePassThroughMaster::takeDataMutex()" };

    // Caller holds the data lock.
    void buttons(uint16_t eventId, uint8_t now, const EventPoint& point);
    void move(const EventPoint& point);
    void send(uint16_t eventId, uint16_t flag, int32_t x, int32_t y);

    std::atomic<uint8_t> m_sendMoves { 0 };
    uint8_t m_lastButtons = 0;
    EventPoint m_current;
    EventPoint m_lastSent;
    KvMutexPtr m_dataLock;
    StringCommandDispatcher* m_strings;
};
