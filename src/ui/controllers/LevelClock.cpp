#include "ui/controllers/LevelClock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

LevelClock g_steady;
std::atomic<LevelClock*> g_installed { nullptr };

} // namespace

int64_t LevelClock::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void LevelClock::sleepMs(int64_t ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LevelClock* LevelClock::get()
{
    LevelClock* clock = g_installed.load();
    return clock ? clock : &g_steady;
}

void LevelClock::set(LevelClock* clock)
{
    g_installed.store(clock);
}
