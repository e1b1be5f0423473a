/*
 * Converts between packed colours and hue, saturation and lightness for the colour picker.
 * hslToRgb asks hueToRgb for each channel, with the hue shifted by a third of a turn for red and
 * blue.
 */
#include "setup/HslColor.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr double c_oneThird = 0.3333333333333333;
constexpr double c_twoThirds = 0.6666666666666666;

uint32_t channelByte(double value)
{
    const double scaled = value * 255;
    // Truncated toward zero; nothing below 0 (nor a NaN) wraps to a bright byte.
    if (!(scaled > 0))
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(scaled) & 0xFF);
}

} // namespace

double hueToRgb(double m1, double m2, double h)
{
    // One turn is added or taken off at most, which is enough for a hue of 0 to 1 shifted by a
    // third.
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

GfRgb hslToRgb(double h, double s, double l)
{
    double red = l;
    double green = l;
    double blue = l;
    if (s != 0) {
        // m2 is the highest channel value and m1 the lowest. Pure red (0, 1, 0.5) has m2 = 1 and
        // m1 = 0; red is looked up at 1/3 and gives 1, green at 0 and blue at 2/3 give 0.
        const double m2 = l <= 0.5 ? l * (s + 1) : l + s - l * s;
        const double m1 = l * 2 - m2;
        red = hueToRgb(m1, m2, h + c_oneThird);
        green = hueToRgb(m1, m2, h);
        blue = hueToRgb(m1, m2, h - c_oneThird);
    }
    return 0xFF000000u | channelByte(red) << 16 | channelByte(green) << 8 | channelByte(blue);
}

void rgbToHsl(GfRgb colour, double* h, double* s, double* l)
{
    const double r = ((colour >> 16) & 0xFF) / 255.0;
    const double g = ((colour >> 8) & 0xFF) / 255.0;
    const double b = (colour & 0xFF) / 255.0;
    const double max = std::max({ r, g, b });
    const double min = std::min({ r, g, b });
    const double lightness = (max + min) * 0.5;
    double hue = 0;
    double saturation = 0;
    // A grey has no hue, and skipping it also avoids dividing by zero.
    if (max != min) {
        const double d = max - min;
        saturation = lightness < 0.5 ? d / (max + min) : d / (2 - max - min);
        // Hue is counted in sixths of a turn from the strongest channel: green gives 2 / 6 = 1/3.
        // Magenta gives -1 / 6, which is then raised by a full turn to 5/6.
        if (r == max)
            hue = (g - b) / d;
        else if (g == max)
            hue = (b - r) / d + 2;
        else
            hue = (r - g) / d + 4;
        hue = hue / 6;
        if (hue < 0)
            hue = hue + 1;
    }
    // A caller may pass null for a part it does not need.
    if (h)
        *h = hue;
    if (s)
        *s = saturation;
    if (l)
        *l = lightness;
}
