// One repeating timer that serves a list of buttons: the blink manager flips
// the shared blink phase of every blinking button with it, the marquee
// manager moves every scrolling text one step. The timer runs only while a
// button is listed and a rate is set; a button may be listed more than once.
//
// Buttons are told with no lock of the ticker held: telling evaluates a
// button's feedback, which takes model and drawing locks, while views
// register from view creation, where such locks may be held. A tick marks
// the button it is telling, and remove waits for that mark to move on, so
// once remove has returned no tick reaches that button any more (its view,
// and then the button, may go). A button told of a tick may itself register
// or unregister buttons: remove does not wait on the ticking thread.
#pragma once

#include "base/TimerInterface.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class Button;

class ButtonTicker : public TimerInterface {
public:
    static constexpr int c_timerId = 0;

    // Timers on the given manager, or the program's.
    explicit ButtonTicker(TimerManager& timers = programTimers());
    ~ButtonTicker() override;

    // The button is told at once, then on every tick.
    void addButton(Button* button);
    // The first entry of the button; false when it was not listed.
    bool removeButton(Button* button);
    bool hasButton(Button* button) const;
    // Removals waiting now for a tick to finish telling their button
    // (diagnostics).
    int waitingRemovals() const;

    void timerDone(int id) override;
    // Stops the timer (the owner's parts that ticks reach go first).
    void stop() { timerStopAll(); }

protected:
    // A running timer keeps its period until it is started again.
    void setRateMs(uint32_t ms);
    // A tick begins (under the list lock); then each listed button is told
    // in list order (no lock held).
    virtual void tickStarting() { }
    virtual void tell(Button& button) = 0;

private:
    bool listed(Button* button) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_told;
    std::vector<Button*> m_buttons;
    uint32_t m_rateMs = 0;
    // The button a tick is telling, and the thread of that tick.
    Button* m_telling = nullptr;
    int m_waitingRemovals = 0;
    std::thread::id m_tickThread;
};
