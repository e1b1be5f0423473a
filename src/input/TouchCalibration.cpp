#include "input/TouchCalibration.h"

#include "base/Logger.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

namespace {

constexpr int64_t c_one = 65536;

int32_t saturate(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool fits(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// Leading spaces, an optional minus and decimal digits; no digits give 0.
int32_t readNumber(const char* text)
{
    while (*text == ' ')
        ++text;
    bool negative = *text == '-';
    if (negative)
        ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > (int64_t(1) << 32))
            value = int64_t(1) << 32; // keeps going without overflow; saturated below
    }
    return saturate(negative ? -value : value);
}

// One axis: scale and offset mapping raw r1, r2 onto t1, t2.
bool axis(int32_t r1, int32_t r2, int32_t t1, int32_t t2, int32_t& scale, int32_t& offset)
{
    if (r1 == r2)
        return false;
    int64_t k = c_one * (int64_t(t1) - t2) / (int64_t(r1) - r2);
    int64_t o = c_one * t1 - int64_t(r1) * k;
    if (k == 0 || !fits(k) || !fits(o))
        return false;
    scale = static_cast<int32_t>(k);
    offset = static_cast<int32_t>(o);
    return true;
}

} // namespace

void TouchCalibration::reset()
{
    a = 1, b = 0, c = 0, d = 0, e = 1, f = 0, s = 1;
}

EventPoint TouchCalibration::apply(const EventPoint& raw) const
{
    int64_t x = swapAxes ? raw.y : raw.x;
    int64_t y = swapAxes ? raw.x : raw.y;
    if (s == 0)
        return { saturate(x), saturate(y), 0 };
    return { saturate((a * x + b * y + c) / s), saturate((d * x + e * y + f) / s), 0 };
}

TouchCalibration TouchCalibration::parse(const char* text)
{
    TouchCalibration out;
    int32_t* values[] = { &out.a, &out.b, &out.c, &out.d, &out.e, &out.f, &out.s };
    const char* p = text;
    for (size_t i = 0; i < std::size(values); ++i) {
        if (!p) {
            *values[i] = 0;
            continue;
        }
        *values[i] = readNumber(p);
        p = std::strchr(p, ' ');
        if (p)
            ++p;
    }
    out.swapAxes = p && readNumber(p) != 0;
    return out;
}

std::string TouchCalibration::format() const
{
    char text[96];
    std::snprintf(text, sizeof text,
        "%" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 " %d", a, b, c, d, e, f, s,
        swapAxes ? 1 : 0);
    return text;
}

bool TouchCalibration::compute(EventPoint raw0, EventPoint raw2, const EventPoint& raw3, const EventPoint& target0,
    const EventPoint& target2, bool threePoint, bool swap, TouchCalibration& out)
{
    const char* name = "calculateCalibration";
    Logger* log = Logger::Instance();
    if (threePoint) {
        int dX1 = std::abs(raw0.x - raw3.x), dY1 = std::abs(raw0.y - raw3.y);
        int dX2 = std::abs(raw3.x - raw2.x), dY2 = std::abs(raw3.y - raw2.y);
        log->Log(LogCat::Input, LogLevel::Diag, "%s dX1=%d dY1=%d dX2=%d dY2=%d", name, dX1, dY1, dX2, dY2);
        swap = dY2 < dX2 && dX1 < dY1;
        log->Log(LogCat::Input, LogLevel::Diag, "%s touchReversed=%d", name, swap ? 1 : 0);
    }
    if (swap) {
        std::swap(raw0.x, raw0.y);
        std::swap(raw2.x, raw2.y);
    }
    log->Log(LogCat::Input, LogLevel::Diag, "%s tl=%d:%d br=%d:%d stl=%d:%d sbr=%d:%d", name, raw0.x, raw0.y, raw2.x,
        raw2.y, target0.x, target0.y, target2.x, target2.y);
    TouchCalibration next;
    next.s = static_cast<int32_t>(c_one);
    next.b = next.d = 0;
    next.swapAxes = swap;
    bool good = true;
    if (!axis(raw0.x, raw2.x, target0.x, target2.x, next.a, next.c)) {
        log->Log(LogCat::Phal, LogLevel::Error, "Calibration x settings invalid");
        good = false;
    }
    if (!axis(raw0.y, raw2.y, target0.y, target2.y, next.e, next.f)) {
        log->Log(LogCat::Phal, LogLevel::Error, "Calibration y settings invalid");
        good = false;
    }
    if (good)
        out = next;
    return good;
}
