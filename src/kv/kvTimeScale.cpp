/*
 * Holds one atomic scale factor, read from the environment on first use, and multiplies nominal
 * waits by it.
 */
#include "kv/kvTimeScale.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

double startScale()
{
    const char* text = std::getenv("KV_TIME_SCALE");
    if (!text || !*text)
        return 1.0;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // Text that is no number, and a zero, negative or NaN value, falls back to 1.0.
    return (end != text && v > 0.0) ? v : 1.0;
}

std::atomic<double>& scale()
{
    static std::atomic<double> s { startScale() };
    return s;
}

} // namespace

double kvTimeScale()
{
    return scale().load(std::memory_order_relaxed);
}

void kvTimeScaleSet(double s)
{
    if (s > 0.0)
        scale().store(s, std::memory_order_relaxed);
}

long kvScaledMs(long nominalMs)
{
    if (nominalMs <= 0)
        return nominalMs;
    // Rounding up keeps short waits from vanishing: 5 ms at 0.01 is 0.05, which becomes 1.
    double v = std::ceil(static_cast<double>(nominalMs) * kvTimeScale());
    return v < 1.0 ? 1 : static_cast<long>(v);
}
