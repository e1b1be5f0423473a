// Waiting in tests. A test that waits for another thread or process polls a
// condition until it holds or a deadline passes: eventually(condition), 10 s
// unless the test names another deadline. A deadline bounds a hang and never
// measures anything, so it is generous; ZEV_TEST_TIME_SCALE (a factor, 1 when
// unset, never below 1) stretches every one of them on a slow machine.
// A condition that another thread announces on a condition variable is
// waited for with waitUntil, under the same scaled deadline. TestDeadline
// (TestDeadline.h) bounds a whole step that could block.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

// The factor of ZEV_TEST_TIME_SCALE: at least 1, so no deadline is shorter
// than the test wrote it.
inline double testTimeScale()
{
    const char* scale = std::getenv("ZEV_TEST_TIME_SCALE");
    const double factor = scale ? std::atof(scale) : 1.0;
    return factor > 1.0 ? factor : 1.0;
}

// A deadline of baseMs milliseconds, scaled.
inline int testDeadlineMs(int baseMs)
{
    return int(baseMs * testTimeScale());
}

inline std::chrono::milliseconds scaledDeadline(std::chrono::milliseconds base)
{
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(base.count() * testTimeScale()));
}

inline constexpr std::chrono::milliseconds c_eventuallyDeadline { 10000 };

// Polls the condition every poll until it holds (true) or the scaled deadline
// has passed (false).
template <class Condition>
bool eventually(Condition&& condition, std::chrono::milliseconds deadline = c_eventuallyDeadline,
    std::chrono::milliseconds poll = std::chrono::milliseconds(2))
{
    const auto end = std::chrono::steady_clock::now() + scaledDeadline(deadline);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

// Waits on changed, with lock held on the mutex that guards what the
// condition reads, until the condition holds (true) or the scaled deadline
// has passed (false).
template <class Condition>
bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Condition&& condition,
    std::chrono::milliseconds deadline = c_eventuallyDeadline)
{
    return changed.wait_for(lock, scaledDeadline(deadline), std::forward<Condition>(condition));
}
