/*
 * Runs the timers from one list, either on a thread that the first start() creates or, with the
 * manual clock, on the thread that calls advance(). Both ways take the earliest due entry with
 * takeDue() and pass it to fire(), which releases the mutex around the callback. m_wake tells the
 * thread of a new timer, a clock switch or the shutdown; m_idle tells stopAll() that a callback
 * has returned.
 */
#include "phal/PhalTimerService.h"

#include "phal/PhalTimerClient.h"

#include <chrono>

PhalTimerService& PhalTimerService::instance()
{
    static PhalTimerService service;
    return service;
}

PhalTimerService::~PhalTimerService()
{
    {
        // Set under the mutex, so that run() cannot miss the wake-up between testing the flag and
        // starting to wait.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

int64_t PhalTimerService::nowLocked() const
{
    if (m_manual)
        return m_manualNow;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t PhalTimerService::now()
{
    std::lock_guard lock(m_mutex);
    return nowLocked();
}

void PhalTimerService::start(PhalTimerClient* target, unsigned long ms, bool oneShot, int id)
{
    {
        std::lock_guard lock(m_mutex);
        m_entries.remove_if([&](const Entry& e) { return e.target == target && e.id == id; });
        // The service's shortest period, as the timer service's.
        int64_t period = ms < 20 ? 20 : static_cast<int64_t>(ms);
        // For example, 5 ms asked at clock 1000 gives a period of 20 and a due time of 1020.
        m_entries.push_back({ target, id, oneShot, period, nowLocked() + period });
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_all();
}

// Does not wait: a callback that takeDue() has already handed out may still run after the return.
// For a one-shot timer the answer is then false, as its entry is gone.
bool PhalTimerService::stop(PhalTimerClient* target, int id)
{
    std::lock_guard lock(m_mutex);
    return m_entries.remove_if([&](const Entry& e) { return e.target == target && e.id == id; }) > 0;
}

bool PhalTimerService::isRunning(const PhalTimerClient* target, int id)
{
    std::lock_guard lock(m_mutex);
    for (const Entry& e : m_entries)
        if (e.target == target && e.id == id)
            return true;
    return false;
}

void PhalTimerService::stopAll(PhalTimerClient* target)
{
    std::unique_lock lock(m_mutex);
    m_entries.remove_if([&](const Entry& e) { return e.target == target; });
    // A callback may stop its own object's timers; without the thread test it would wait for
    // itself forever.
    m_idle.wait(lock, [&] { return m_running != target || m_runningThread == std::this_thread::get_id(); });
}

void PhalTimerService::setManualClock(bool manual)
{
    {
        std::lock_guard lock(m_mutex);
        if (manual == m_manual)
            return;
        int64_t previous = nowLocked();
        m_manual = manual;
        if (manual)
            m_manualNow = 0;
        // Keep armed timers at the same distance from the new clock.
        int64_t shift = nowLocked() - previous;
        // Example: a timer due at 50300 when the steady clock shows 50000 gets a shift of -50000
        // and is due at 300 on the manual clock.
        for (Entry& e : m_entries)
            e.due += shift;
    }
    m_wake.notify_all();
}

bool PhalTimerService::takeDue(int64_t limit, Entry& fired)
{
    auto best = m_entries.end();
    // The strict comparison lets the entry armed first win among equal due times.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->due <= limit && (best == m_entries.end() || it->due < best->due))
            best = it;
    if (best == m_entries.end())
        return false;
    // The copy outlives the list entry and keeps the due time from before re-arming, which
    // advance() sets its clock by.
    fired = *best;
    // A periodic timer counts on from its due time, not from now, so late callbacks do not make it
    // drift.
    if (best->oneShot)
        m_entries.erase(best);
    else
        best->due += best->period;
    return true;
}

// The lock must be held on entry and is held again on return. m_running is set before the unlock,
// so that stopAll() on another thread sees the callback.
void PhalTimerService::fire(std::unique_lock<std::mutex>& lock, const Entry& fired)
{
    m_running = fired.target;
    m_runningThread = std::this_thread::get_id();
    lock.unlock();
    fired.target->timerDone(fired.id);
    lock.lock();
    m_running = nullptr;
    m_idle.notify_all();
}

void PhalTimerService::advance(int64_t ms)
{
    std::unique_lock lock(m_mutex);
    if (!m_manual)
        return;
    int64_t until = m_manualNow + ms;
    Entry fired;
    while (takeDue(until, fired)) {
        // The clock steps to each due time, so timers armed in the callback count from there.
        // advance(100) from 0 with a 30 ms periodic timer fires at 30, 60 and 90 and ends at 100.
        if (fired.due > m_manualNow)
            m_manualNow = fired.due;
        fire(lock, fired);
    }
    m_manualNow = until;
}

void PhalTimerService::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_manual) {
            m_wake.wait(lock);
            continue;
        }
        int64_t now = nowLocked();
        Entry fired;
        if (takeDue(now, fired)) {
            fire(lock, fired);
            continue;
        }
        // Sleeps until the earliest due time but at most one second; start() wakes it sooner for a
        // new timer.
        int64_t next = now + 1000;
        for (const Entry& e : m_entries)
            if (e.due < next)
                next = e.due;
        m_wake.wait_for(lock, std::chrono::milliseconds(next - now));
    }
}
