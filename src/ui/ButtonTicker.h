// One repeating timer that serves a list of buttons: the blink manager flips
// the shared blink phase of every blinking button with it, the marquee
// manager moves every scrolling text one step. The timer runs only while a
// button is listed and a rate is set; a button may be listed more than once.
//
// Buttons are told under the list lock, so once remove has returned no tick
// reaches that button any more (its view, and then the button, may go). The
// lock is recursive and a tick walks a copy of the list, so a button told of
// a tick may register or unregister buttons itself. Lock order: this lock,
// then a model mutex; the views register with no model mutex held.
#pragma once

#include "base/TimerInterface.h"

#include <cstdint>
#include <mutex>
#include <vector>

class Button;

class ButtonTicker : public TimerInterface {
public:
    static constexpr int c_timerId = 0;

    // Timers on the given manager, or the program's.
    explicit ButtonTicker(TimerManager* timers = nullptr);
    ~ButtonTicker() override;

    // The button is told at once, then on every tick.
    void addButton(Button* button);
    // The first entry of the button; false when it was not listed.
    bool removeButton(Button* button);
    bool hasButton(Button* button) const;
    std::size_t buttonCount() const;
    uint32_t rateMs() const;

    void timerDone(int id) override;
    // Stops the timer (the owner's parts that ticks reach go first).
    void stop() { timerStopAll(); }

protected:
    // A running timer keeps its period until it is started again.
    void setRateMs(uint32_t ms);
    // Both under the list lock: a tick begins, then each listed button is
    // told in list order.
    virtual void tickStarting() { }
    virtual void tell(Button& button) = 0;

private:
    bool listed(Button* button) const;

    mutable std::recursive_mutex m_mutex;
    std::vector<Button*> m_buttons;
    uint32_t m_rateMs = 0;
};
