#include "ui/panel/ButtonTicker.h"

#include <algorithm>

ButtonTicker::ButtonTicker(TimerManager& timers)
    : TimerInterface(timers)
{
}

ButtonTicker::~ButtonTicker()
{
    timerStopAll();
}

void ButtonTicker::setRateMs(uint32_t ms)
{
    std::lock_guard lock(m_mutex);
    m_rateMs = ms;
}

void ButtonTicker::addButton(Button* button)
{
    if (button == nullptr)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_buttons.push_back(button);
        if (m_rateMs != 0 && !isTimerRunning(c_timerId))
            timerStart(m_rateMs, 0, c_timerId);
    }
    tell(*button);
}

bool ButtonTicker::removeButton(Button* button)
{
    std::unique_lock lock(m_mutex);
    if (std::this_thread::get_id() != m_tickThread && m_telling == button) {
        ++m_waitingRemovals;
        m_told.wait(lock, [&] { return m_telling != button; });
        --m_waitingRemovals;
    }
    auto found = std::find(m_buttons.begin(), m_buttons.end(), button);
    const bool listedBefore = found != m_buttons.end();
    if (listedBefore)
        m_buttons.erase(found);
    if (m_buttons.empty())
        timerStop(c_timerId);
    return listedBefore;
}

int ButtonTicker::waitingRemovals() const
{
    std::lock_guard lock(m_mutex);
    return m_waitingRemovals;
}

bool ButtonTicker::hasButton(Button* button) const
{
    std::lock_guard lock(m_mutex);
    return listed(button);
}

bool ButtonTicker::listed(Button* button) const
{
    return std::find(m_buttons.begin(), m_buttons.end(), button) != m_buttons.end();
}

void ButtonTicker::timerDone(int)
{
    std::unique_lock lock(m_mutex);
    tickStarting();
    const std::vector<Button*> buttons = m_buttons;
    m_tickThread = std::this_thread::get_id();
    for (Button* button : buttons) {
        if (!listed(button))
            continue;
        m_telling = button;
        lock.unlock();
        tell(*button);
        lock.lock();
        m_telling = nullptr;
        m_told.notify_all();
    }
    m_tickThread = std::thread::id();
}
