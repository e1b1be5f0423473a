#include "kv/kvTimeScale.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

double factorFromEnvironment()
{
    const char* text = std::getenv("P7_TIME_SCALE");
    if (!text || !*text)
        return 1.0;
    char* end = nullptr;
    double f = std::strtod(text, &end);
    if (end == text || !(f > 0.0) || !std::isfinite(f))
        return 1.0;
    return f;
}

// 0 means "not chosen": the environment decides.
std::atomic<double> g_factor{0.0};

} // namespace

double kvTimeScaleGet()
{
    double f = g_factor.load(std::memory_order_relaxed);
    if (f > 0.0)
        return f;
    static const double fromEnvironment = factorFromEnvironment();
    return fromEnvironment;
}

void kvTimeScaleSet(double factor)
{
    g_factor.store(factor > 0.0 && std::isfinite(factor) ? factor : 0.0, std::memory_order_relaxed);
}

int64_t kvTimeScaleMs(int64_t ms)
{
    if (ms <= 0)
        return ms;
    double scaled = static_cast<double>(ms) * kvTimeScaleGet();
    if (scaled < 1.0)
        return 1;
    if (scaled >= 9.0e18)
        return INT64_MAX;
    return std::llround(scaled);
}
