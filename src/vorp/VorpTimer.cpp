#include "vorp/VorpTimer.h"

#include "kv/KvMsg.h"

#include <atomic>
#include <cstdlib>

namespace {

// The runtime layer's clock, the one queued messages are stamped with.
uint64_t monotonicMs()
{
    return KvMsg::getCurrentTime();
}

std::atomic<VorpTimer::ClockSource> g_clock { &monotonicMs };

} // namespace

uint64_t VorpTimer::getCurrentTime()
{
    return g_clock.load()();
}

void VorpTimer::setClockSource(ClockSource source)
{
    g_clock.store(source ? source : &monotonicMs);
}

int VorpTimer::getRandom(int lo, int hi)
{
    const int64_t span = int64_t(hi) - int64_t(lo);
    if (span <= 0)
        return lo;
    if (span <= 0x7FFFFFFE)
        return int(lo + std::rand() % span);
    // Wider than rand() reaches: scale rand() / 2^31 over the span instead.
    const uint32_t wrapped = uint32_t(span + 1);
    return int(int64_t(lo) + int64_t(double(wrapped) * double(std::rand()) / 2147483648.0));
}

uint64_t VorpTimer::getRandomTime(int lo, int hi)
{
    return getCurrentTime() + uint64_t(int64_t(getRandom(lo, hi)));
}

bool VorpTimer::isExpired(uint64_t due)
{
    return getCurrentTime() >= due;
}
