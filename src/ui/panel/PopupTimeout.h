// The countdown after which a shown popup closes itself: the popup's timeout
// (tenths of a second) runs from the moment its view comes on screen, stops
// while a finger rests on the popup and runs in full again from every
// release. When it expires while the view is on screen, the popup is hidden
// on whatever page shows it, with its group and the notify strings. The
// popup view owns one and passes on its on-screen switches and the touches
// it handles.
//
// Threads: on-screen switches come under the drawing lock, touches from
// "EventLoop", the expiry on the slow timer thread; it calls the panel with
// no lock held.
#pragma once

#include "base/TimerInterface.h"
#include "event/Event.h"

#include <atomic>
#include <cstdint>

class Popup;

class PopupTimeout : public TimerInterface {
public:
    static constexpr int c_timerId = 0;

    // timers: the timer manager.
    explicit PopupTimeout(Popup& popup, TimerManager& timers = programTimers());
    ~PopupTimeout() override;

    void setOnScreen(bool on);
    bool isOnScreen() const { return m_onScreen.load(); }
    // Restarts the countdown when on screen and the timeout is not 0.
    void timerReset();
    void stopTimer();
    // A press stops the countdown, a release restarts it.
    void userActivity(Event::EventType type);
    void timerDone(int id) override;

private:
    Popup& m_popup;
    std::atomic<bool> m_onScreen { false };
};
