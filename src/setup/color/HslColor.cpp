#include "setup/color/HslColor.h"

#include <algorithm>

namespace {

constexpr double c_oneThird = 0.3333333333333333;
constexpr double c_twoThirds = 0.6666666666666666;

// Truncated toward zero; below zero is 0. Components of the model stay
// within [0, 1], so 255 is the largest byte; anything above it is held there
// rather than wrapped into a dark channel.
uint32_t toByte(double value)
{
    const double scaled = value * 255.0;
    if (!(scaled > 0.0))
        return 0;
    return scaled >= 255.0 ? 255u : static_cast<uint32_t>(scaled);
}

} // namespace

double hueToRgb(double m1, double m2, double h)
{
    if (h < 0)
        h = h + 1;
    if (h > 1)
        h = h - 1;
    if (h * 6 < 1)
        return m1 + (m2 - m1) * h * 6;
    if (h * 2 < 1)
        return m2;
    if (h * 3 < 2)
        return m1 + (m2 - m1) * (c_twoThirds - h) * 6;
    return m1;
}

void rgbToHsl(GfRgb colour, double& h, double& s, double& l)
{
    const double r = ((colour >> 16) & 0xFF) / 255.0;
    const double g = ((colour >> 8) & 0xFF) / 255.0;
    const double b = (colour & 0xFF) / 255.0;
    const double max = std::max({ r, g, b });
    const double min = std::min({ r, g, b });
    l = (max + min) * 0.5;
    if (max == min) {
        s = 0;
        h = 0;
        return;
    }
    const double d = max - min;
    s = l < 0.5 ? d / (max + min) : d / (2 - max - min);
    if (r == max)
        h = (g - b) / d;
    else if (g == max)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h = h / 6;
    if (h < 0)
        h = h + 1;
}

GfRgb hslToRgb(double h, double s, double l)
{
    double r = l;
    double g = l;
    double b = l;
    if (s != 0) {
        const double m2 = l <= 0.5 ? l * (s + 1) : l + s - l * s;
        const double m1 = l * 2 - m2;
        r = hueToRgb(m1, m2, h + c_oneThird);
        g = hueToRgb(m1, m2, h);
        b = hueToRgb(m1, m2, h - c_oneThird);
    }
    return 0xFF000000u | (toByte(r) << 16) | (toByte(g) << 8) | toByte(b);
}
