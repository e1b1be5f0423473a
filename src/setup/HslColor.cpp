#include "setup/HslColor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double c_oneThird = 1.0 / 3.0;
constexpr double c_oneSixth = 1.0 / 6.0;
constexpr double c_twoThirds = 2.0 / 3.0;

// Python's float modulo: the result takes the sign of the divisor.
double wrapUnit(double value)
{
    double wrapped = std::fmod(value, 1.0);
    if (wrapped < 0.0)
        wrapped += 1.0;
    return wrapped;
}

double component(double m1, double m2, double hue)
{
    hue = wrapUnit(hue);
    if (hue < c_oneSixth)
        return m1 + (m2 - m1) * hue * 6.0;
    if (hue < 0.5)
        return m2;
    if (hue < c_twoThirds)
        return m1 + (m2 - m1) * (c_twoThirds - hue) * 6.0;
    return m1;
}

uint32_t toByte(double value)
{
    const double scaled = value * 255.0;
    if (!(scaled > 0.0))
        return 0;
    return scaled >= 255.0 ? 255u : static_cast<uint32_t>(scaled);
}

} // namespace

void rgbToHsl(GfRgb colour, double& h, double& s, double& l)
{
    const double r = ((colour >> 16) & 0xFF) / 255.0;
    const double g = ((colour >> 8) & 0xFF) / 255.0;
    const double b = (colour & 0xFF) / 255.0;
    const double maxc = std::max({ r, g, b });
    const double minc = std::min({ r, g, b });
    const double sumc = maxc + minc;
    const double rangec = maxc - minc;
    l = sumc / 2.0;
    if (minc == maxc) {
        h = 0.0;
        s = 0.0;
        return;
    }
    s = l <= 0.5 ? rangec / sumc : rangec / (2.0 - maxc - minc);
    const double rc = (maxc - r) / rangec;
    const double gc = (maxc - g) / rangec;
    const double bc = (maxc - b) / rangec;
    double hue;
    if (r == maxc)
        hue = bc - gc;
    else if (g == maxc)
        hue = 2.0 + rc - bc;
    else
        hue = 4.0 + gc - rc;
    h = wrapUnit(hue / 6.0);
}

GfRgb hslToRgb(double h, double s, double l)
{
    double r = l;
    double g = l;
    double b = l;
    if (s != 0.0) {
        const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - (l * s);
        const double m1 = 2.0 * l - m2;
        r = component(m1, m2, h + c_oneThird);
        g = component(m1, m2, h);
        b = component(m1, m2, h - c_oneThird);
    }
    return 0xFF000000u | (toByte(r) << 16) | (toByte(g) << 8) | toByte(b);
}
